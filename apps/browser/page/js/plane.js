// The video plane: one canvas of 1280x720 that shows what the engine's screen shows. The style
// sheet of the window puts it below presenting elements and below a transparent page, fixed to the
// screen, so that an element shows the part of the plane that lies where it lies.
(function (native, shared) {
'use strict';
const {
  requestAnimationFrame, setAttribute, removeAttribute, hasAttribute, boundingRect, isConnected,
  getComputedStyle, uncurry, getter, ImageData, Math: { round }, weakGet, weakSet, WeakMap,
  WeakRef,
} = shared.intrinsics;
const document = window.document;
const WIDTH = 1280, HEIGHT = 720;
const STYLE_TICKS = 15;  // the page's background is looked at four times a second
const ENGINE_CANVAS = /-webkit-canvas/;
const TRANSPARENT = /^(transparent|rgba\(.*, 0\))$/;

const deref = uncurry(WeakRef.prototype.deref);
const putImageData = uncurry(CanvasRenderingContext2D.prototype.putImageData);
const querySelectorAll = uncurry(Document.prototype.querySelectorAll);
const bodyOf = getter(Document.prototype, 'body');
const rootOf = getter(Document.prototype, 'documentElement');
const styleOf = getter(HTMLElement.prototype, 'style');
const setProperty = uncurry(CSSStyleDeclaration.prototype.setProperty);
const isFrame = window !== window.top;
const test = uncurry(RegExp.prototype.test);
// Elements that are tracked, as a list of { ref, next }, and their functions. Neither keeps an
// element that the page has lost.
let tracked = null;
const places = new WeakMap();
const presenting = new WeakMap();

let canvas = null;
let image = null;
let pixels = null;
const changed = new Int32Array(4);
let ticks = 0;

let left = 0;
let top = 0;
function placeDocument() {
  const place = shared.placeDocument();
  if (place.left !== left || place.top !== top) {
    left = place.left;
    top = place.top;
    const style = styleOf(rootOf(document));
    setProperty(style, '--vexa-x', `${-left}px`);
    setProperty(style, '--vexa-y', `${-top}px`);
  }
}

// Where an element lies on the screen; empty when it cannot be seen.
function placeOf(element) {
  if (!isConnected(element) || getComputedStyle(element).visibility !== 'visible') {
    return { x: 0, y: 0, width: 0, height: 0 };
  }
  const box = boundingRect(element);
  return {
    x: round(box.left) + left, y: round(box.top) + top,
    width: round(box.width), height: round(box.height),
  };
}

function placeAll() {
  // A place function may change the list, whose rows do not change.
  for (let row = tracked; row !== null; row = row.next) {
    const element = deref(row.ref);
    const placeElement = element && weakGet(places, element);
    if (placeElement) {
      const { x, y, width, height } = placeOf(element);
      placeElement(x, y, width, height, isConnected(element));
    }
  }
}

// The list without an element, and without those that are gone.
function others(than) {
  let kept = null;
  for (let row = tracked; row !== null; row = row.next) {
    const element = deref(row.ref);
    if (element && element !== than) {
      kept = { __proto__: null, ref: row.ref, next: kept };
    }
  }
  return kept;
}

// A page without a background of its own shows the plane. The style sheet's rule for the root
// yields to the page's; a page that says "transparent" gets the stronger one of the attribute.
function checkBackground() {
  const root = rootOf(document);
  const body = bodyOf(document);
  if (!root || !body) {
    return;
  }
  const forced = hasAttribute(root, 'vexa-transparent');
  const bare = ({ backgroundImage, backgroundColor }) =>
    (backgroundImage === 'none' && test(TRANSPARENT, backgroundColor)) ||
    test(ENGINE_CANVAS, backgroundImage);
  if (forced) {
    removeAttribute(root, 'vexa-transparent');
  }
  if (bare(getComputedStyle(body)) && bare(getComputedStyle(root))) {
    setAttribute(root, 'vexa-transparent', '');
  }
}

// A copy of a presenting element comes with its attribute.
function checkCopies() {
  const marked = querySelectorAll(document, '[vexa-presenting]');
  for (let i = 0; i < marked.length; ++i) {
    if (!weakGet(presenting, marked[i])) {
      removeAttribute(marked[i], 'vexa-presenting');
    }
  }
}

function tick() {
  requestAnimationFrame(tick);
  if (ticks++ % STYLE_TICKS === 0) {
    if (!isFrame) {  // below a frame lies its page
      checkBackground();
    }
    checkCopies();
  }
  for (let row = tickers; row !== null; row = row.next) {
    row.run();
  }
  if (isFrame) {
    placeDocument();
  }
  placeAll();
  if (canvas === null) {
    canvas = document.getCSSCanvasContext('2d', 'vexa-plane', WIDTH, HEIGHT);
    image = new ImageData(WIDTH, HEIGHT);
    pixels = image.data;
  }
  if (native.readPlane(pixels, changed)) {
    putImageData(canvas, image, 0, 0, changed[0], changed[1], changed[2], changed[3]);
  }
}

// Runs `run` once a frame, before the elements are placed.
let tickers = null;
shared.atTick = (run) => { tickers = { __proto__: null, run, next: tickers }; };

shared.plane = {
  __proto__: null,
  // Calls place(x, y, width, height, inDocument) once a frame, beginning with the next, while the
  // element lives.
  track(element, place) {
    weakSet(places, element, place);
    tracked = { __proto__: null, ref: new WeakRef(element), next: others(element) };
  },
  untrack(element) {
    weakSet(places, element, null);
    tracked = others(element);
  },
  // Makes an element a hole to the plane, or closes it.
  present(element, on) {
    weakSet(presenting, element, on);
    if (on !== hasAttribute(element, 'vexa-presenting')) {
      if (on) {
        setAttribute(element, 'vexa-presenting', '');
      } else {
        removeAttribute(element, 'vexa-presenting');
      }
    }
  },
  placeOf,
};

requestAnimationFrame(tick);
})
