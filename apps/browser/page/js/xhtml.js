// Documents in XML, as those of HbbTV are, for scripts that were written for HTML: many televisions
// read both with one lenient parser.
(function (native, shared) {
'use strict';
const { intrinsics } = shared;
const {
  uncurry, getter, descriptor, defineProperty, createElementNS, localName, String,
} = intrinsics;
const document = window.document;
if (document.contentType === 'text/html') {
  return;
}
const XHTML = 'http://www.w3.org/1999/xhtml';
const lower = uncurry(String.prototype.toLowerCase);

// ---- names ----
// An XML document makes elements without a namespace, or keeps the case of their names.
const method = (prototype, name, value) => {
  defineProperty(prototype, name, { configurable: true, writable: true, enumerable: true, value });
};
method(Document.prototype, 'createElement', function createElement(name) {
  return createElementNS(this, XHTML, lower(`${name}`));
});
intrinsics.createElement = uncurry(Document.prototype.createElement);
for (const prototype of [Document.prototype, Element.prototype]) {
  const byTag = uncurry(prototype.getElementsByTagName);
  method(prototype, 'getElementsByTagName', function getElementsByTagName(name) {
    return byTag(this, lower(`${name}`));
  });
}

// ---- markup that is no XML ----
const inner = descriptor(Element.prototype, 'innerHTML');
const setInner = uncurry(inner.set);
const insert = uncurry(Element.prototype.insertAdjacentHTML);
const insertElement = uncurry(Element.prototype.insertAdjacentElement);
const setText = uncurry(descriptor(Node.prototype, 'textContent').set);
const append = uncurry(Node.prototype.appendChild);
const firstOf = getter(Node.prototype, 'firstChild');
const remove = uncurry(Element.prototype.remove);
const before = uncurry(Element.prototype.before);
const { implementation } = document;
const makeHtml = uncurry(DOMImplementation.prototype.createHTMLDocument);

// Puts the nodes that the parser of HTML makes of `text` at the end of `place`.
function appendHtml(place, text, context) {
  const holder = createElementNS(makeHtml(implementation, ''), XHTML, localName(context));
  setInner(holder, text);
  for (let node = firstOf(holder); node; node = firstOf(holder)) {
    append(place, node);
  }
}

defineProperty(Element.prototype, 'innerHTML', {
  configurable: true, enumerable: true, get: inner.get,
  set(text) {
    try {
      setInner(this, text);
    } catch (error) {
      setText(this, '');
      appendHtml(this, text, this);
    }
  },
});
method(Element.prototype, 'insertAdjacentHTML', function insertAdjacentHTML(where, text) {
  try {
    insert(this, where, text);
  } catch (error) {
    const mark = insertElement(this, where, createElementNS(document, XHTML, 'span'));
    const nodes = document.createDocumentFragment();
    appendHtml(nodes, text, mark.parentNode);
    before(mark, nodes);
    remove(mark);
  }
});
})
