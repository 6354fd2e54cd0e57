// What the tuner has: channels, their programmes and components (OIPF DAE volume 5, 7.13).
(function (native, shared) {
'use strict';
const { Object, Math: { floor }, Date, EventTarget } = shared.intrinsics;
const { collection } = shared;
const { AVVideoComponent, AVAudioComponent, AVSubtitleComponent } = shared.components;

// ---- channels ----
class Channel {
  get ID_ANALOG() { return 0; }
  get ID_DVB_C() { return 10; }
  get ID_DVB_S() { return 11; }
  get ID_DVB_T() { return 12; }
  get ID_DVB_SI_DIRECT() { return 13; }
  get ID_DVB_C2() { return 14; }
  get ID_DVB_S2() { return 15; }
  get ID_DVB_T2() { return 16; }
  get ID_ISDB_C() { return 20; }
  get ID_ATSC_T() { return 30; }
  get ID_IPTV_SDS() { return 40; }
  get ID_IPTV_URI() { return 41; }
  get TYPE_TV() { return 0; }
  get TYPE_RADIO() { return 1; }
  get TYPE_OTHER() { return 2; }
}
const ONID = 1, TSID = 1051, FIRST_SID = 28106;
const channels = collection(4, (i) => Object.assign(new Channel(), {
  channelType: 0,
  idType: 16,
  ccid: `ccid:dvbt.${i}`,
  tunerID: '1',
  onid: ONID,
  tsid: TSID,
  sid: FIRST_SID + i,
  nid: ONID,
  dsd: '',
  name: `Channel ${i + 1}`,
  majorChannel: i + 1,
  minorChannel: 0,
  terminalChannel: i + 1,
  favourite: false,
  favIDs: collection(0),
  locked: false,
  manualBlock: false,
  hidden: false,
  authorised: true,
  ipBroadcastID: undefined,
  logoURL: undefined,
}));
Object.assign(channels, {
  getChannel(id) { return find((channel) => channel.ccid === id); },
  getChannelByTriplet(onid, tsid, sid) {
    return find((channel) => channel.onid === onid && (tsid === null || channel.tsid === tsid) &&
      channel.sid === sid);
  },
  getChannelBySourceID() { return null; },
});
function find(accepts) {
  for (let i = 0; i < channels.length; ++i) {
    if (accepts(channels[i])) {
      return channels[i];
    }
  }
  return null;
}
const channelConfig = Object.assign(new EventTarget(), {
  channelList: channels,
  favouriteLists: collection(0),
  currentFavouriteList: null,
  currentChannel: null,
  onChannelScan: null,
  onChannelListUpdate: null,
  onCurrentFavouriteListChange: null,
  // No channel is blocked, a favourite or hidden.
  createFilteredList(blocked, favourite, hidden) {
    return blocked === true || favourite === true || hidden === true ? collection(0) : channels;
  },
  createChannelObject: channelObject,
});

function channelObject(idType, a, b, c, d, e) {
  const direct = typeof a === 'string';
  if (direct && b === undefined) {
    return null;
  }
  const made = Object.assign(new Channel(), { channelType: 0, idType, ccid: undefined, name: '' });
  return Object.assign(made, direct ?
    { dsd: a, sid: b, onid: undefined, tsid: undefined } :
    { onid: a, tsid: b, sid: c, sourceID: d, ipBroadcastID: e });
}

// ---- programmes ----
class Programme {
  get ID_TVA_CRID() { return 0; }
  get ID_DVB_EVENT() { return 1; }
  get ID_TVA_GROUP_CRID() { return 2; }
  hasRecording() { return false; }
  getSIDescriptors() { return null; }
}
const PROGRAMME = 3600;  // seconds
function programme(channel, start, name) {
  return Object.assign(new Programme(), {
    name,
    description: 'A test picture with a moving mark.',
    longDescription: '',
    startTime: start,
    duration: PROGRAMME,
    channelID: channel.ccid,
    channel,
    programmeID: `dvb://${channel.onid}.${channel.tsid}.${channel.sid};${start}`,
    programmeIDType: 1,
    parentalRatings: collection(0),
  });
}
function programmes(channel) {
  const start = floor(Date.now() / 1000 / PROGRAMME) * PROGRAMME;
  const names = ['Colour bars', 'More colour bars'];
  return collection(2, (i) => programme(channel, start + i * PROGRAMME, names[i]));
}

// ---- components ----
function component(Class, componentTag, encoding, fields) {
  return Object.assign(new Class(),
    { componentTag, pid: 100 + componentTag, encoding, encrypted: false, ...fields });
}
const audio = (tag, language, audioDescription) => component(AVAudioComponent, tag, 'MPEG1_L2',
  { type: 1, language, audioDescription, audioChannels: 2 });
const subtitle = (tag, language, hearingImpaired) => component(AVSubtitleComponent, tag, 'DVB_SUB',
  { type: 2, language, hearingImpaired, label: undefined });
const COMPONENTS = [
  component(AVVideoComponent, 1, 'MPEG2_SD_25', { type: 0, aspectRatio: 1.78 }),
  audio(2, 'eng', false), audio(3, 'deu', false), audio(4, 'eng', true),
  subtitle(5, 'eng', false), subtitle(6, 'deu', true),
];
const firstOf = (type) => {
  for (let i = 0; i < COMPONENTS.length; ++i) {
    if (COMPONENTS[i].type === type) {
      return COMPONENTS[i];
    }
  }
  return null;
};

// `current` is the channel that the tuner is on, which outlives a page.
const current = channels[native.tunedChannel()] || channels[0];
channelConfig.currentChannel = current;
shared.tuner = {
  __proto__: null, channels, channelConfig, current, channelObject, programmes,
  components: COMPONENTS, firstOf,
};
})
