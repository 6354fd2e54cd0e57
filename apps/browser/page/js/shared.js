// What all scripts of a document share. Runs before any script of the page, and captures whatever
// of the page's world the scripts use: a page may replace any of it later.
//
// Each other script is a function of (native, shared). Neither object may reach the page: nothing
// of theirs becomes a property, an argument or `this` of anything that the page could have
// replaced.
(function (native) {
'use strict';

Object.setPrototypeOf(native, null);

// uncurry(f)(object, ...args) is f.call(object, ...args), whatever becomes of `call`.
const uncurry = Function.prototype.bind.bind(Function.prototype.call);
const descriptor = Object.getOwnPropertyDescriptor;
const getter = (prototype, name) => uncurry(descriptor(prototype, name).get);

const intrinsics = {
  __proto__: null,
  uncurry, getter, descriptor,
  Object, Array, Promise, WeakMap, Map, Set, Symbol, Math, Number, String, JSON, Event,
  EventTarget, URL, DOMException, TypeError, Error, Uint8Array, Uint8ClampedArray, ArrayBuffer,
  ImageData, DOMParser, KeyboardEvent, MutationObserver, FinalizationRegistry, WeakRef,
  isFinite, Date, RegExp,
  defineProperty: Object.defineProperty,
  freeze: Object.freeze,
  parseJson: JSON.parse,
  toJson: JSON.stringify,
  setTimeout: window.setTimeout.bind(window),
  clearTimeout: window.clearTimeout.bind(window),
  setInterval: window.setInterval.bind(window),
  clearInterval: window.clearInterval.bind(window),
  requestAnimationFrame: window.requestAnimationFrame.bind(window),
  getComputedStyle: window.getComputedStyle.bind(window),
  consoleError: window.console.error.bind(window.console),
  apply: Reflect.apply,
  weakGet: uncurry(WeakMap.prototype.get),
  weakSet: uncurry(WeakMap.prototype.set),
  weakHas: uncurry(WeakMap.prototype.has),
  dispatchEvent: uncurry(EventTarget.prototype.dispatchEvent),
  addEventListener: uncurry(EventTarget.prototype.addEventListener),
  removeEventListener: uncurry(EventTarget.prototype.removeEventListener),
  getAttribute: uncurry(Element.prototype.getAttribute),
  setAttribute: uncurry(Element.prototype.setAttribute),
  hasAttribute: uncurry(Element.prototype.hasAttribute),
  removeAttribute: uncurry(Element.prototype.removeAttribute),
  toggleAttribute: uncurry(Element.prototype.toggleAttribute),
  boundingRect: uncurry(Element.prototype.getBoundingClientRect),
  createElement: uncurry(Document.prototype.createElement),
  createElementNS: uncurry(Document.prototype.createElementNS),
  isConnected: getter(Node.prototype, 'isConnected'),
  baseURI: getter(Node.prototype, 'baseURI'),
  localName: getter(Element.prototype, 'localName'),
  children: getter(Element.prototype, 'children'),
};
const slice = uncurry(String.prototype.slice);
const { apply, dispatchEvent, defineProperty, setTimeout, consoleError } = intrinsics;
const document = window.document;

// Handlers of native events, by object id; 0 is the document.
const handlers = { __proto__: null };

// Calls a function of the page; what it throws ends here, on the console.
function callPage(f, self, args) {
  try {
    return apply(f, self, args);
  } catch (error) {
    consoleError(error);
  }
}

// An event of the level 2 DOM, with the given fields, to `target`.
function fire(target, name, fields, options) {
  const event = new intrinsics.Event(name, options);
  for (const field in fields) {
    defineProperty(event, field, { value: fields[field], enumerable: true });
  }
  return dispatchEvent(target, event);
}

// An event of an object: the property `on...` of the element, with `args`, and the DOM event.
function notify(element, property, args, name, fields) {
  if (native.trace) {
    const members = intrinsics.toJson({ page: name, ...fields });
    native.trace(slice(members, 1, members.length - 1));
  }
  const handler = element['on' + property];
  if (typeof handler === 'function') {
    callPage(handler, element, args);
  }
  fire(element, name, fields);
}

// The absolute form of a URL that the page gave; unchanged where it is none.
function resolve(url) {
  try {
    return new intrinsics.URL(url, intrinsics.baseURI(document)).href;
  } catch (error) {
    return url;
  }
}

let ends = null;

const shared = {
  __proto__: null,
  intrinsics,
  callPage, fire, notify, resolve,

  // Events of a native object: handler(name, a, b, text), on the page's thread, never inside a call
  // of the page.
  on(id, handler) { handlers[id] = handler; },
  off(id) { delete handlers[id]; },

  // Runs `f` as a task of its own.
  defer(f) { setTimeout(f, 0); },

  // Runs `run` at the document's end, before its objects are gone.
  atEnd(run) { ends = { __proto__: null, run, next: ends }; },
};

native.setSink((id, name, a, b, text) => {
  const handler = handlers[id];
  return handler ? handler(name, a, b, text) : undefined;
});

// A frame that is taken out of its page, as well as a page that is left.
intrinsics.addEventListener(window, 'unload', () => {
  for (let row = ends; row !== null; row = row.next) {
    row.run();
  }
  native.endDocument();
});

return shared;
})
