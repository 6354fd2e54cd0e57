// Keys of the remote control: names and codes for the page, events, and what they do by default.
(function (native, shared) {
'use strict';
const {
  KeyboardEvent, uncurry, getter, descriptor, dispatchEvent, defineProperty, boundingRect,
  hasAttribute, localName,
} = shared.intrinsics;
const document = window.document;
const activeElementOf = getter(Document.prototype, 'activeElement');
const bodyOf = getter(Document.prototype, 'body');
const frameDocument = getter(HTMLIFrameElement.prototype, 'contentDocument');
const querySelectorAll = uncurry(Document.prototype.querySelectorAll);
const click = uncurry(HTMLElement.prototype.click);
const focus = uncurry(HTMLElement.prototype.focus);
const { max } = Math;
const test = uncurry(RegExp.prototype.test);
const valueOf = getter(HTMLInputElement.prototype, 'value');
const setValue = uncurry(descriptor(HTMLInputElement.prototype, 'value').set);

// apps/browser/remote_keys.cpp names the same for scripts of the program.
const CODES = {
  __proto__: null,
  VK_LEFT: 37, VK_UP: 38, VK_RIGHT: 39, VK_DOWN: 40, VK_ENTER: 13, VK_BACK: 461,
  VK_RED: 403, VK_GREEN: 404, VK_YELLOW: 405, VK_BLUE: 406,
  VK_PLAY: 415, VK_PAUSE: 19, VK_STOP: 413, VK_FAST_FWD: 417, VK_REWIND: 412, VK_RECORD: 416,
  VK_TRACK_NEXT: 425, VK_TRACK_PREV: 424, VK_PLAY_PAUSE: 463,
  VK_INFO: 457, VK_GUIDE: 458, VK_TELETEXT: 459, VK_SUBTITLE: 460, VK_MENU: 462,
  VK_AUDIO_DESCRIPTION: 465,
  VK_PAGE_UP: 33, VK_PAGE_DOWN: 34, VK_HOME: 36, VK_END: 35,
  VK_CHANNEL_UP: 427, VK_CHANNEL_DOWN: 428, VK_VOLUME_UP: 447, VK_VOLUME_DOWN: 448, VK_MUTE: 449,
  VK_0: 48, VK_1: 49, VK_2: 50, VK_3: 51, VK_4: 52,
  VK_5: 53, VK_6: 54, VK_7: 55, VK_8: 56, VK_9: 57,
};
const KEYS = {  // the key property of the UI events standard
  __proto__: null,
  37: 'ArrowLeft', 38: 'ArrowUp', 39: 'ArrowRight', 40: 'ArrowDown', 13: 'Enter', 461: 'GoBack',
  403: 'ColorF0Red', 404: 'ColorF1Green', 405: 'ColorF2Yellow', 406: 'ColorF3Blue',
  415: 'MediaPlay', 19: 'MediaPause', 413: 'MediaStop', 417: 'MediaFastForward', 412: 'MediaRewind',
  416: 'MediaRecord', 425: 'MediaTrackNext', 424: 'MediaTrackPrevious', 463: 'MediaPlayPause',
  457: 'Info', 458: 'Guide', 459: 'Teletext', 460: 'Subtitle', 462: 'ContextMenu',
  33: 'PageUp', 34: 'PageDown', 36: 'Home', 35: 'End', 427: 'ChannelUp', 428: 'ChannelDown',
  447: 'AudioVolumeUp', 448: 'AudioVolumeDown', 449: 'AudioVolumeMute',
};
const isDigit = (code) => code >= 48 && code <= 57;
const keyOf = (code) => KEYS[code] || (isDigit(code) ? `${code - 48}` : 'Unidentified');

const KeyEvent = typeof window.KeyEvent === 'function' ? window.KeyEvent : function KeyEvent() {};
defineProperty(window, 'KeyEvent', { value: KeyEvent, writable: true, configurable: true });
for (const name in CODES) {
  KeyEvent[name] = CODES[name];
  // Pages declare variables of these names themselves.
  defineProperty(window, name,
    { value: CODES[name], writable: true, configurable: true, enumerable: false });
}

// The element that has the focus, in whichever frame it is.
function target() {
  let inside = document;
  for (;;) {
    const element = activeElementOf(inside) || bodyOf(inside) || inside;
    const isFrame = element !== inside && localName(element) === 'iframe';
    const next = isFrame ? frameDocument(element) : null;
    if (!next) {
      return element;
    }
    inside = next;
  }
}

function send(type, code) {
  const element = target();
  const event = new KeyboardEvent(type, {
    bubbles: true, cancelable: true, view: window, key: keyOf(code), keyCode: code, which: code,
    charCode: type === 'keypress' ? code : 0,
  });
  if (event.keyCode !== code) {
    defineProperty(event, 'keyCode', { value: code });
    defineProperty(event, 'which', { value: code });
  }
  return dispatchEvent(element, event);
}

// ---- default actions: the page's own navigation comes first ----
const FOCUSABLE = 'a[href],button,input:not([type=hidden]),select,textarea,[tabindex]';

// Between two ranges; 0 where they overlap.
const gap = (begin, end, otherBegin, otherEnd) => max(0, begin - otherEnd, otherBegin - end);

// From the focus to the nearest element in the direction of an arrow.
function moveFocus(code) {
  const from = activeElementOf(document);
  const all = querySelectorAll(document, FOCUSABLE);
  if (!from || from === bodyOf(document)) {
    if (all.length > 0) {
      focus(all[0]);
    }
    return;
  }
  const here = boundingRect(from);
  const sideways = code === 37 || code === 39;
  const sign = code === 37 || code === 38 ? -1 : 1;
  let best = null;
  let least = Infinity;
  for (let i = 0; i < all.length; ++i) {
    const box = boundingRect(all[i]);
    const x = (box.left + box.right - here.left - here.right) / 2;
    const y = (box.top + box.bottom - here.top - here.bottom) / 2;
    const ahead = (sideways ? x : y) * sign;
    const aside = sideways ? gap(box.top, box.bottom, here.top, here.bottom) :
      gap(box.left, box.right, here.left, here.right);
    const distance = ahead + 2 * aside;
    if (all[i] !== from && box.width > 0 && ahead > 1 && distance < least) {
      best = all[i];
      least = distance;
    }
  }
  if (best) {
    focus(best);
  }
}

// A digit into a field of text.
function enter(field, digit) {
  const text = valueOf(field);
  const isFull = field.maxLength >= 0 && text.length >= field.maxLength;
  const isText = test(/^(text|password|tel|number|search|url|email)$/, field.type);
  if (isText && !field.readOnly && !isFull) {
    setValue(field, text + digit);
    shared.fire(field, 'input', {}, { bubbles: true });
  }
}

function byDefault(code) {
  const element = target();
  const name = element.nodeType === 1 ? localName(element) : '';
  if (code >= 37 && code <= 40) {
    moveFocus(code);
  } else if (isDigit(code) && name === 'input') {
    enter(element, `${code - 48}`);
  } else if (code === 13) {
    // The engine clicks buttons by itself, at the keypress.
    const isButton = name === 'button' ||
      (name === 'input' && test(/^(button|submit|reset|image|file|color)$/, element.type));
    const isClicked = name === 'a' || name === 'input' ||
      (name !== '' && hasAttribute(element, 'onclick'));
    if (isClicked && !isButton) {
      click(element);
    }
  }
}

// True when the page had asked for the key.
function press(code) {
  if (!shared.hasInput() || !shared.wantsKey(code)) {
    return false;
  }
  let wanted = send('keydown', code);
  if (wanted && (code === 13 || isDigit(code))) {
    wanted = send('keypress', code);
  }
  send('keyup', code);
  if (wanted) {
    byDefault(code);
  }
  return true;
}

shared.on(0, (name, code) => name === 'key' && press(code));
})
