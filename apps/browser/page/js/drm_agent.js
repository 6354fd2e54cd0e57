// The application/oipfDrmAgent object: OIPF DAE volume 5, 7.6.
(function (native, shared) {
'use strict';
const { uncurry, WeakRef } = shared.intrinsics;
const { notify, collection } = shared;
const indexOf = uncurry(String.prototype.indexOf);
const slice = uncurry(String.prototype.slice);

const SYSTEM = 'urn:dvb:casystemid:19219';
const READY = 0, UNKNOWN = 1, ERROR = 3;  // states of a DRM system

class DrmAgent {
  constructor(element) {
    this.id = native.drmCreate();
    shared.releaseWith(element, this.id);
    this.element = element;
    // Kept by the list of handlers while it waits: the page may drop the element meanwhile.
    shared.on(this.id, (name, code, unused, text) => this.onResult(code, text));
  }
  end() {
    shared.off(this.id);
    native.release(this.id);
  }
  onResult(resultCode, text) {
    const at = indexOf(text, ' ');
    const msgID = slice(text, 0, at);
    const resultMsg = slice(text, at + 1);
    notify(this.element, 'DRMMessageResult', [msgID, resultMsg, resultCode], 'DRMMessageResult',
      { msgID, resultMsg, resultCode });
  }
}

const text = (value) => value === undefined || value === null ? '' : `${value}`;
function status(system) {
  return system !== undefined && system !== SYSTEM ? UNKNOWN : native.drmReady() ? READY : ERROR;
}

shared.defineKind({
  name: 'drmagent',
  matches: (type) => type === 'application/oipfdrmagent',
  make: (element) => new DrmAgent(element),
  handlers: ['DRMMessageResult', 'DRMSystemStatusChange', 'DRMSystemMessage', 'DRMRightsError'],
  members: {
    sendDRMMessage: {
      call(type, message, system) {
        return native.drmSend(this.id, text(type), text(message), text(system));
      },
    },
    drmSystemStatus: { call: status },
    DRMSystemStatus: { call: status },
    drmSystemIDs: { get() { return collection(1, () => SYSTEM); } },
    canPlayContent: { call(data, system) { return status(system) === READY; } },
    canRecordContent: { call() { return false; } },
    setActiveDRM: { call(system) { return system === SYSTEM; } },
    activeDRM: { get() { return SYSTEM; } },
  },
});
})
