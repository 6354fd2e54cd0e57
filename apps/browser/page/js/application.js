// The application manager and the application that a page is: OIPF DAE volume 5, 7.2.
(function (native, shared) {
'use strict';
const {
  getter, defineProperty, setAttribute, removeAttribute, EventTarget, Event,
} = shared.intrinsics;
const { collection } = shared;
const rootOf = getter(Document.prototype, 'documentElement');
const location = window.location;
const DOCUMENT_NODE = 9;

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

// Until a page says which keys it wants, it gets all.
let asked = false;
let value = 0x1f;
let otherKeys = collection(0);
const keyset = {
  RED: 1, GREEN: 2, YELLOW: 4, BLUE: 8, NAVIGATION: 16, VCR: 32, SCROLL: 64, INFO: 128,
  NUMERIC: 256, ALPHA, OTHER,
  get value() { return value; },
  get otherKeys() { return otherKeys; },
  maximumValue: ALL,
  maximumOtherKeys: collection(0),
  supportsPointer: false,
  setValue(wanted, other) {
    asked = true;
    value = wanted & ALL;
    const codes = other && other.length ? other : [];
    otherKeys = collection(codes.length, (i) => codes[i]);
    return value;
  },
  getKeyIcon() { return null; },
  getKeyLabel() { return null; },
};
shared.wantsKey = (code) => {
  if (!asked) {
    return true;
  }
  const set = setOf(code);
  if ((value & set) !== 0 && set !== OTHER) {
    return true;
  }
  if ((value & OTHER) === 0) {
    return false;
  }
  for (let i = 0; i < otherKeys.length; ++i) {
    if (otherKeys[i] === code) {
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

let visible = true;
let active = true;
let leaving = false;  // another application has been asked for

function tell(application, name) {
  const handler = application[`on${name}`];
  if (typeof handler === 'function') {
    shared.callPage(handler, application, [application]);
  }
  const event = new Event(name);
  defineProperty(event, 'application', { value: application, enumerable: true });
  shared.intrinsics.dispatchEvent(application, event);
}

class Application extends EventTarget {
  get visible() { return visible; }
  get active() { return active; }
  get permissions() { return collection(0); }
  get isPrimaryReceiver() { return active; }
  get window() { return window; }
  get privateData() { return privateData; }
  show() {
    if (!visible) {
      visible = true;
      removeAttribute(rootOf(document), 'vexa-hidden');
      shared.defer(() => tell(this, 'ApplicationShown'));
    }
    return true;
  }
  hide() {
    if (visible) {
      visible = false;
      setAttribute(rootOf(document), 'vexa-hidden', '');
      shared.defer(() => tell(this, 'ApplicationHidden'));
    }
    return true;
  }
  activateInput() {
    if (!active) {
      active = true;
      shared.defer(() => tell(this, 'ApplicationActivated'));
    }
  }
  deactivateInput() {
    if (active) {
      active = false;
      shared.defer(() => tell(this, 'ApplicationDeactivated'));
    }
  }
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
shared.hasInput = () => active;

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
