// Documents that are not read as they are meant. Those in XML end at an entity like &nbsp;, because
// their type has none that the engine knows, or at a mistake that televisions forgive. In one that
// a server calls HTML, an object that is closed as in XML, <object/>, takes in all that follows.
// The page does not begin with such a document. It is made once more in a readable form: that of
// the window is loaded by the browser; a frame is filled by its own script, since nothing can be
// loaded into it from outside.
(function (native, shared) {
'use strict';
const { intrinsics } = shared;
const {
  uncurry, getter, descriptor, createElementNS, Event, DOMParser,
} = intrinsics;
const { fire } = shared;
const document = window.document;
const isHtml = document.contentType === 'text/html';
const isXhtml = /\/(vnd\.hbbtv\.xhtml|ce-html|xhtml)\+xml$/.test(document.contentType);
if (!isXhtml && !(isHtml && native.documentIsBroken)) {
  return;
}
const XHTML = 'http://www.w3.org/1999/xhtml';
const byTag = uncurry(Document.prototype.getElementsByTagName);
const queryAll = uncurry(Document.prototype.querySelectorAll);
const queryInside = uncurry(Element.prototype.querySelectorAll);
const bodyOf = getter(Document.prototype, 'body');
const parentOf = getter(Node.prototype, 'parentElement');
const nextOf = getter(Element.prototype, 'nextElementSibling');
const rootOf = getter(Document.prototype, 'documentElement');
const textOf = getter(Node.prototype, 'textContent');
const setText = uncurry(descriptor(Node.prototype, 'textContent').set);
const getInner = getter(Element.prototype, 'innerHTML');
const setInner = uncurry(descriptor(Element.prototype, 'innerHTML').set);
const attributesOf = getter(Element.prototype, 'attributes');
const replaceWith = uncurry(Element.prototype.replaceWith);
const parse = uncurry(DOMParser.prototype.parseFromString);
const replace = uncurry(String.prototype.replace);
const { max } = intrinsics.Math;
const stop = uncurry(Event.prototype.stopImmediatePropagation);
const Request = window.XMLHttpRequest;
const openRequest = uncurry(Request.prototype.open);
const sendRequest = uncurry(Request.prototype.send);
const responseOf = getter(Request.prototype, 'responseText');
const address = window.location.href;

const isUnread = (of) => byTag(of, 'parsererror').length > 0;

// True for an object that has the rest of the page in it: no element follows it or its parents.
function hasTheRest(object) {
  for (let node = object; node && node !== bodyOf(document); node = parentOf(node)) {
    if (nextOf(node)) {
      return false;
    }
  }
  return queryInside(object, 'script,object,div').length > 0;
}
function isMistaken() {
  const objects = byTag(document, 'object');
  for (let i = 0; i < objects.length; ++i) {
    const type = intrinsics.getAttribute(objects[i], 'type');
    if (type && shared.isObjectType(type) && hasTheRest(objects[i])) {
      return true;
    }
  }
  return false;
}

function copyAttributes(from, to) {
  const all = attributesOf(from);
  for (let i = 0; i < all.length; ++i) {
    intrinsics.setAttribute(to, all[i].name, all[i].value);
  }
}

// Runs the scripts from `index` on, in their order; then done().
function runScripts(scripts, index, done) {
  for (let i = index; i < scripts.length; ++i) {
    const script = createElementNS(document, XHTML, 'script');
    copyAttributes(scripts[i], script);
    setText(script, textOf(scripts[i]));
    if (intrinsics.hasAttribute(script, 'src')) {
      const next = () => runScripts(scripts, i + 1, done);
      intrinsics.addEventListener(script, 'load', next);
      intrinsics.addEventListener(script, 'error', next);
      replaceWith(scripts[i], script);
      return;
    }
    replaceWith(scripts[i], script);
  }
  done();
}

// How many scripts have run: those that were read, but for a last one that was not read to its end.
function countRun(read, all) {
  const last = read.length - 1;
  const code = (script) => replace(textOf(script), /<!\[CDATA\[|\]\]>/g, '');
  const isWhole = last >= 0 && last < all.length && code(read[last]) === code(all[last]);
  return isWhole ? last + 1 : max(last, 0);
}

// Fills the document of a frame. False when it cannot be fetched, or is not readable either.
function fill(done) {
  let text = '';
  try {
    const request = new Request();
    openRequest(request, 'GET', address, false);
    sendRequest(request);
    text = responseOf(request);
  } catch (error) {
    return false;
  }
  const whole = parse(new DOMParser(), native.readable(text), 'application/xhtml+xml');
  if (isUnread(whole)) {
    return false;
  }
  const partial = parse(new DOMParser(), text, 'application/xhtml+xml');
  const root = rootOf(document);
  copyAttributes(rootOf(whole), root);
  setInner(root, getInner(rootOf(whole)));
  const scripts = queryAll(document, 'script');
  runScripts(scripts, countRun(queryAll(partial, 'script'), scripts), done);
  return true;
}

function begin() {
  fire(document, 'DOMContentLoaded', {}, { bubbles: true });
  fire(window, 'load', {});
}

let isBroken = null;
const hold = (event) => {
  if (isBroken === null) {
    isBroken = isHtml ? isMistaken() : isUnread(document);
    if (isBroken && native.documentIsBroken) {
      native.documentIsBroken();
    } else if (isBroken) {
      isBroken = fill(begin);
    }
  }
  if (isBroken && event.isTrusted) {  // not those of `begin`
    stop(event);
  }
};
intrinsics.addEventListener(window, 'DOMContentLoaded', hold, true);
intrinsics.addEventListener(window, 'load', hold, true);
})
