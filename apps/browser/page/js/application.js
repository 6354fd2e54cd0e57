// The application manager and the application that a page is: OIPF DAE volume 5, 7.2.
(function (native, shared) {
'use strict';
const {
  getter, defineProperty, toggleAttribute, EventTarget, Event, parseJson, toJson,
} = shared.intrinsics;
const { collection } = shared;
const rootOf = getter(Document.prototype, 'documentElement');
const { top } = window;
const location = top.location;  // frames are parts of the application
const DOCUMENT_NODE = 9;

// What holds for the application, whichever of its documents says so.
function stateOf(name, usual) {
  const text = native.pageState(name);
  return text === undefined ? usual : parseJson(text);
}
const setState = (name, value) => { native.setPageState(name, toJson(value)); };

// Keys in sets, by their codes.
const SETS = [
  [1, [403]], [2, [404]], [4, [405]], [8, [406]],
  [16, [37, 38, 39, 40, 13, 461]],
  [32, [415, 19, 413, 417, 412, 424, 425, 463, 416]],
  [64, [33, 34]],
  [128, [457, 458, 462]],
  [256, [48, 49, 50, 51, 52, 53, 54, 55, 56, 57]],
];
const ALPHA = 512, OTHER = 1024, ALL = 0x7ff;
function setOf(code) {
  for (let i = 0; i < SETS.length; ++i) {
    for (let k = 0; k < SETS[i][1].length; ++k) {
      if (SETS[i][1][k] === code) {
        return SETS[i][0];
      }
    }
  }
  return code >= 65 && code <= 90 ? ALPHA : OTHER;
}

// [value, other keys...]; until a page says which keys it wants, it gets all.
const keys = () => stateOf('keys', [0x1f]);
const keyset = {
  RED: 1, GREEN: 2, YELLOW: 4, BLUE: 8, NAVIGATION: 16, VCR: 32, SCROLL: 64, INFO: 128,
  NUMERIC: 256, ALPHA, OTHER,
  get value() { return keys()[0]; },
  get otherKeys() {
    const all = keys();
    return collection(all.length - 1, (i) => all[i + 1]);
  },
  maximumValue: ALL,
  maximumOtherKeys: collection(0),
  supportsPointer: false,
  setValue(wanted, other) {
    const all = [wanted & ALL];
    for (let i = 0; other && i < other.length; ++i) {
      all[i + 1] = other[i] | 0;
    }
    setState('keys', all);
    return all[0];
  },
  getKeyIcon() { return null; },
  getKeyLabel() { return null; },
};
shared.wantsKey = (code) => {
  const all = stateOf('keys', null);
  if (all === null) {
    return true;
  }
  const set = setOf(code);
  if ((all[0] & set) !== 0 && set !== OTHER) {
    return true;
  }
  for (let i = 1; (all[0] & OTHER) !== 0 && i < all.length; ++i) {
    if (all[i] === code) {
      return true;
    }
  }
  return false;
};

const privateData = {
  keyset,
  get currentChannel() { return shared.tuner.current; },
  wakeupApplication: false,
  wakeupOITF: false,
  getFreeMem() { return 256 * 1024 * 1024; },
};

const isVisible = () => stateOf('visible', true);
const isActive = () => stateOf('active', true);
let leaving = false;  // another application has been asked for

// Shows the window's document, or hides it.
function follow() {
  const root = rootOf(document);
  if (root) {
    toggleAttribute(root, 'vexa-hidden', !isVisible());
  }
}
if (window === top) {
  shared.atTick(follow);
}

function tell(application, name) {
  const handler = application[`on${name}`];
  if (typeof handler === 'function') {
    shared.callPage(handler, application, [application]);
  }
  const event = new Event(name);
  defineProperty(event, 'application', { value: application, enumerable: true });
  shared.intrinsics.dispatchEvent(application, event);
}

function change(application, name, value, event) {
  if (stateOf(name, true) !== value) {
    setState(name, value);
    shared.defer(() => tell(application, `Application${event}`));
  }
}

class Application extends EventTarget {
  get visible() { return isVisible(); }
  get active() { return isActive(); }
  get permissions() { return collection(0); }
  get isPrimaryReceiver() { return isActive(); }
  get window() { return window; }
  get privateData() { return privateData; }
  show() {
    change(this, 'visible', true, 'Shown');
    return true;
  }
  hide() {
    change(this, 'visible', false, 'Hidden');
    return true;
  }
  activateInput() { change(this, 'active', true, 'Activated'); }
  deactivateInput() { change(this, 'active', false, 'Deactivated'); }
  // Starts another application in the place of this one. There is no table of a broadcaster's
  // applications, so that URLs of the scheme dvb lead nowhere.
  createApplication(uri) {
    const address = shared.resolve(`${uri}`);
    if (!/^https?:|^file:/i.test(address)) {
      return null;
    }
    leaving = true;
    shared.defer(() => { location.href = address; });
    return this;
  }
  destroyApplication() {
    if (!leaving) {
      leaving = true;
      shared.defer(() => { location.href = 'about:blank'; });
    }
  }
  getOrganization() { return ''; }
}
for (const name of ['Activated', 'Deactivated', 'Shown', 'Hidden', 'PrimaryReceiver',
  'NotPrimaryReceiver', 'Topmost', 'NotTopmost', 'DestroyRequest', 'HibernateRequest']) {
  Application.prototype[`onApplication${name}`] = null;
}
const application = new Application();
shared.application = application;
shared.hasInput = isActive;

shared.defineKind({
  name: 'applicationmanager',
  matches: (type) => type === 'application/oipfapplicationmanager',
  make: () => ({}),
  handlers: ['LowMemory', 'ApplicationLoaded', 'ApplicationUnloaded', 'ApplicationLoadError'],
  members: {
    getOwnerApplication: {
      call(of) {
        const isDocument = of === undefined || of === null || of.nodeType === DOCUMENT_NODE;
        return isDocument ? application : null;
      },
    },
    getChildApplications: { call() { return collection(0); } },
    getApplicationVisualizationMode: { call() { return 1; } },
    gc: { call() {} },
    permissions: { get() { return collection(0); } },
  },
});
})
