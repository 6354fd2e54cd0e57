// The object factory: OIPF DAE volume 5, 7.1.
(function (native, shared) {
'use strict';
const { defineProperty, createElementNS, setAttribute } = shared.intrinsics;
const document = window.document;

function make(type) {
  const element = createElementNS(document, 'http://www.w3.org/1999/xhtml', 'object');
  setAttribute(element, 'type', type);
  return element;
}
const factory = {
  isObjectSupported(type) { return shared.isObjectType(type); },
  createVideoBroadcastObject() { return make('video/broadcast'); },
  createVideoMpegObject() { return make('video/mpeg'); },
  createVideoMp4Object() { return make('video/mp4'); },
  createApplicationManagerObject() { return make('application/oipfApplicationManager'); },
  createCapabilitiesObject() { return make('application/oipfCapabilities'); },
  createConfigurationObject() { return make('application/oipfConfiguration'); },
  createDrmAgentObject() { return make('application/oipfDrmAgent'); },
  createParentalControlManagerObject() { return make('application/oipfParentalControlManager'); },
  createChannelConfig() { return shared.tuner.channelConfig; },
};
defineProperty(window, 'oipfObjectFactory',
  { value: factory, configurable: true, enumerable: true, writable: true });
})
