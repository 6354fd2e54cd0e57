// What a page asks about the receiver: its configuration (OIPF DAE volume 5, 7.3), its
// capabilities and what it prints (7.15), and the ratings that it knows (7.9).
(function (native, shared) {
'use strict';
const { uncurry, defineProperty, DOMParser, setTimeout } = shared.intrinsics;
const parse = uncurry(DOMParser.prototype.parseFromString);
const split = uncurry(String.prototype.split);
const { collection } = shared;

const DEFAULT_LANGUAGE = 'eng';
const language = (key) => native.settingText(key) || DEFAULT_LANGUAGE;
const enabled = (key) => (native.settingNumber(key) || 0) !== 0;

const configuration = {
  get preferredAudioLanguage() { return language('PrefAudLang'); },
  get preferredSubtitleLanguage() { return language('PrefSubLang'); },
  get preferredUILanguage() { return language('PrefAudLang'); },
  get subtitlesEnabled() { return enabled('SubEnabled'); },
  get audioDescriptionEnabled() { return enabled('ADEnabled'); },
  get parentalRating() { return native.settingNumber('ParentalRating') || 0; },
  countryId: 'DEU',
  regionId: 0,
  timeShiftSynchronized: false,
  get dtt_network_ids() { return collection(1, () => 1); },
  deviceId: '7a2f0d3c-5e41-4c57-9d38-0c6a51b9e8f4',
  requestAccessToDistinctiveIdentifier(callback) {
    if (typeof callback === 'function') {
      setTimeout(() => shared.callPage(callback, undefined, [true]), 0);
    }
  },
  getText() { return null; },
  setText() {},
};
const localSystem = {
  deviceID: configuration.deviceId,
  systemReady: true,
  vendorName: 'Vexa',
  modelName: 'PC',
  familyName: 'PC',
  softwareVersion: '1.0',
  hardwareVersion: '1.0',
  serialNumber: '1',
  volume: 100,
  mute: false,
  releaseVersion: '1.0',
  majorVersion: '1',
  minorVersion: '0',
  oipfProfile: 'OITF_HD_UIPROF',
  pvrEnabled: false,
  ciplusEnabled: false,
  standbyState: false,
  powerState: 1,  // on
  previousPowerState: 0,
  setPowerState() { return false; },
  get networkInterfaces() { return collection(0); },
  get screens() { return collection(0); },
  get outputs() { return collection(0); },
  get tuners() { return collection(0); },
};
shared.defineKind({
  name: 'configuration',
  matches: (type) => type === 'application/oipfconfiguration',
  make: () => ({}),
  handlers: ['IpAddressChange'],
  members: {
    configuration: { get() { return configuration; } },
    localSystem: { get() { return localSystem; } },
  },
});

const PROFILE = 'OITF_HD_UIPROF+DVB_T2+TRICKMODE+DRM+META_SI';
const CAPABILITIES = '<?xml version="1.0" encoding="UTF-8"?>' +
  '<profilelist xmlns="urn:hbbtv:config:oitf:oitfCapabilities:2014-1">' +
  `<ui_profile name="${PROFILE}"><ext>` +
  '<parentalcontrol schemes="dvb-si">true</parentalcontrol>' +
  '<clientMetadata type="dvb-si">true</clientMetadata></ext>' +
  '<drm DRMSystemID="urn:dvb:casystemid:19219">MP4_CENC</drm></ui_profile>' +
  '<audio_profile name="MPEG1_L3" type="audio/mpeg"/>' +
  '<audio_profile name="HEAAC" type="audio/mp4"/>' +
  '<video_profile name="TS_AVC_SD_25_HEAAC" type="video/mpeg"/>' +
  '<video_profile name="TS_AVC_HD_25_HEAAC" type="video/mpeg"/>' +
  '<video_profile name="MP4_AVC_SD_25_HEAAC" type="video/mp4"/>' +
  '<video_profile name="MP4_AVC_HD_25_HEAAC" type="video/mp4"/>' +
  '<video_profile name="MP4_AVC_SD_25_HEAAC" type="video/mp4" transport="dash"/>' +
  '<video_profile name="MP4_AVC_HD_25_HEAAC" type="video/mp4" transport="dash"/>' +
  '</profilelist>';

// "OITF_HD_UIPROF+DRM": a base profile and options, each of which must be there.
function hasCapability(name) {
  const own = split(PROFILE, '+');
  const wanted = split(`${name}`, '+');
  for (let i = 0; i < wanted.length; ++i) {
    // "+DRM" names no base profile; the smaller one is part of the larger.
    let found = wanted[i] === '' || wanted[i] === 'OITF_SD_UIPROF';
    for (let k = 0; k < own.length; ++k) {
      found = found || own[k] === wanted[i];
    }
    if (!found) {
      return false;
    }
  }
  return true;
}
shared.defineKind({
  name: 'capabilities',
  matches: (type) => type === 'application/oipfcapabilities',
  make: () => ({}),
  members: {
    xmlCapabilities: { get() { return parse(new DOMParser(), CAPABILITIES, 'application/xml'); } },
    extraSDVideoDecodes: { get() { return 0; } },
    extraHDVideoDecodes: { get() { return 0; } },
    extraUHDVideoDecodes: { get() { return 0; } },
    hasCapability: { call: hasCapability },
  },
});

// ---- parental control ----
const AGES = collection(15, (i) => `${i + 4}`);  // the least that a rating of DVB allows is 4
const scheme = collection(AGES.length, (i) => AGES[i]);
defineProperty(scheme, 'name', { value: 'dvb-si', enumerable: true });
defineProperty(scheme, 'threshold', {
  get: () => {
    const name = `${native.settingNumber('ParentalRating') || 0}`;
    return { name, scheme: 'dvb-si', value: -1, labels: 0, region: '' };
  },
});
defineProperty(scheme, 'iconUri', { value: () => null });
const schemes = collection(1, () => scheme);
defineProperty(schemes, 'getParentalRatingScheme',
  { value: (name) => (`${name}` === 'dvb-si' ? scheme : null) });
defineProperty(schemes, 'addParentalRatingScheme', { value: () => null });
shared.defineKind({
  name: 'parentalcontrol',
  matches: (type) => type === 'application/oipfparentalcontrolmanager',
  make: () => ({}),
  members: {
    parentalRatingSchemes: { get() { return schemes; } },
    isPINEntryLocked: { get() { return false; } },
  },
});

// ---- debug prints ----
const print = window.console.log.bind(window.console);
defineProperty(window, 'debug', {
  configurable: true, writable: true, enumerable: true,
  value: function debug(text) { print(`${text}`); },
});
})
