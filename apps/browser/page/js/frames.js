// Where a document begins on the screen: that of a frame lies in its page's. A frame whose parents
// are of its origin looks at them; another one asks its parent by a message, which no page sees.
(function (native, shared) {
'use strict';
const {
  addEventListener, boundingRect, getter, uncurry, Event, Number, Math: { round },
} = shared.intrinsics;
const document = window.document;
const documentOf = getter(Node.prototype, 'ownerDocument');
const viewOf = getter(Document.prototype, 'defaultView');
const innerWindow = getter(HTMLIFrameElement.prototype, 'contentWindow');
const querySelectorAll = uncurry(Document.prototype.querySelectorAll);
const sourceOf = getter(MessageEvent.prototype, 'source');
const dataOf = getter(MessageEvent.prototype, 'data');
const stop = uncurry(Event.prototype.stopImmediatePropagation);
const match = uncurry(String.prototype.match);
const { top, parent } = window;

const QUESTION = 'vexa-frame-place';
const ANSWER = /^vexa-frame-place (-?\d+) (-?\d+)$/;
const ASK_TICKS = 15;  // four times a second

const place = { __proto__: null, left: 0, top: 0 };
let ticks = 0;

function frameOf(view) {
  try {
    return view.frameElement;
  } catch (error) {
    return null;  // of another origin
  }
}

// The place by the boxes of all frames around; null when one of them is not to be seen.
function measure() {
  let x = 0;
  let y = 0;
  for (let view = window; view !== top; ) {
    const frame = frameOf(view);
    if (!frame) {
      return null;
    }
    const box = boundingRect(frame);
    x += box.left + frame.clientLeft;
    y += box.top + frame.clientTop;
    view = viewOf(documentOf(frame));
  }
  return { x: round(x), y: round(y) };
}

function onMessage(event) {
  const data = dataOf(event);
  const source = sourceOf(event);
  if (typeof data !== 'string' || !source) {
    return;
  }
  if (data === QUESTION) {
    stop(event);
    const frames = querySelectorAll(document, 'iframe');
    for (let i = 0; i < frames.length; ++i) {
      if (innerWindow(frames[i]) === source) {
        const box = boundingRect(frames[i]);
        const x = round(place.left + box.left + frames[i].clientLeft);
        const y = round(place.top + box.top + frames[i].clientTop);
        source.postMessage(`${QUESTION} ${x} ${y}`, '*');
      }
    }
  } else if (source === parent && parent !== window) {
    const found = match(data, ANSWER);
    if (found) {
      stop(event);
      place.left = Number(found[1]);
      place.top = Number(found[2]);
    }
  }
}
addEventListener(window, 'message', onMessage, true);

// Once a frame of the screen: the document's { left, top }. Unit: pixels of the plane
shared.placeDocument = () => {
  if (window === top) {
    return place;
  }
  const measured = measure();
  if (measured) {
    place.left = measured.x;
    place.top = measured.y;
  } else if (ticks++ % ASK_TICKS === 0) {
    parent.postMessage(QUESTION, '*');
  }
  return place;
};
})
