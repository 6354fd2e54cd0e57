// The video/broadcast object: OIPF DAE volume 5, 7.13, over a tuner that has a few channels with
// test pictures. The arbiter of the library decides whether the tuner or a player is shown.
(function (native, shared) {
'use strict';
const { uncurry, Number, Object, Math: { floor, round }, Date } = shared.intrinsics;
const { notify, plane, collection } = shared;
const { AVVideoComponent, AVAudioComponent, AVSubtitleComponent } = shared.components;
const test = uncurry(RegExp.prototype.test);
const indexOf = uncurry(Array.prototype.indexOf);

const UNREALIZED = 0, CONNECTING = 1, PRESENTING = 2, STOPPED = 3;
const UNKNOWN_CHANNEL = 5, NO_RESOURCES = 11;  // errors
const TUNING = 100;  // milliseconds until a channel is presented
const WIDTH = 1280, HEIGHT = 720;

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
const channelConfig = {
  channelList: channels,
  favouriteLists: collection(0),
  currentFavouriteList: null,
  currentChannel: channels[0],
  onChannelListUpdate: null,
};
shared.channelConfig = channelConfig;
let current = channels[0];
shared.currentChannel = () => current;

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

let lookedAt = null;  // the object whose place the tuner's picture has

class BroadcastObject {
  constructor(element) {
    this.element = element;
    this.state = UNREALIZED;
    this.channel = null;
    this.volume = 100;
    this.fullScreen = false;
    this.turn = 0;  // of the tuning under way; a later request overtakes it
    this.selected = [firstOf(0), firstOf(1), null];
    this.streamEvents = null;
    this.wasInDocument = false;
  }

  end() {
    ++this.turn;
    this.state = UNREALIZED;
    this.leave();
  }
  leave() {
    plane.untrack(this.element);
    plane.present(this.element, false);
    if (lookedAt === this) {
      lookedAt = null;
      native.placeTuner(0, 0, WIDTH, HEIGHT, indexOf(channels, current));
    }
  }

  changeState(state, error) {
    this.state = state;
    if (state === UNREALIZED) {
      this.channel = null;
      this.leave();
    }
    notify(this.element, 'PlayStateChange', [state, error], 'PlayStateChange', { state, error });
  }

  // The steps of a tuning, each a task: connecting, presenting, and the word on the change.
  tune(channel, done) {
    const turn = ++this.turn;
    const step = (f, delay) => shared.intrinsics.setTimeout(() => turn === this.turn && f(), delay);
    step(() => {
      if (!native.requestTuner()) {
        this.changeState(UNREALIZED, NO_RESOURCES);
        return;
      }
      this.channel = current = channelConfig.currentChannel = channel;
      this.changeState(CONNECTING, undefined);
      this.track();
      step(() => {
        this.changeState(PRESENTING, undefined);
        if (done) {
          done();
        }
        notify(this.element, 'ProgrammesChanged', [], 'ProgrammesChanged', {});
      }, TUNING);
    }, 0);
  }

  track() {
    lookedAt = this;
    plane.track(this.element, (x, y, width, height, inDocument) => {
      if (this.wasInDocument && !inDocument) {
        this.wasInDocument = false;
        this.end();  // taken out of the document
        return;
      }
      this.wasInDocument = inDocument;
      this.followArbiter(x, y, width, height);
    });
  }
  followArbiter(x, y, width, height) {
    const tuner = native.showsTuner();
    if (tuner && lookedAt === this) {
      const channel = this.state === STOPPED ? -1 : indexOf(channels, this.channel);
      native.placeTuner(x, y, width, height, channel);
    }
    plane.present(this.element, tuner && this.state !== UNREALIZED);
    if (this.state === PRESENTING && !tuner) {
      this.changeState(CONNECTING, NO_RESOURCES);  // a player has the picture
    } else if (this.state === CONNECTING && tuner && this.interrupted) {
      this.changeState(PRESENTING, undefined);
    }
    this.interrupted = this.state === CONNECTING && !tuner;
  }

  bind() {
    if (this.state === PRESENTING || this.state === CONNECTING) {
      return this.channel;
    }
    this.tune(current, null);
    return current;
  }

  setChannel(wanted) {
    if (wanted === null || wanted === undefined) {
      const turn = ++this.turn;
      shared.defer(() => {
        if (turn === this.turn) {
          this.changeState(UNREALIZED, undefined);
          notify(this.element, 'ChannelChangeSucceeded', [null], 'ChannelChangeSucceeded',
            { channel: null });
        }
      });
      return;
    }
    const known = channels.getChannel(wanted.ccid) ||
      channels.getChannelByTriplet(wanted.onid, wanted.tsid, wanted.sid);
    if (known === null) {
      shared.defer(() => notify(this.element, 'ChannelChangeError', [wanted, UNKNOWN_CHANNEL],
        'ChannelChangeError', { channel: wanted, errorState: UNKNOWN_CHANNEL }));
      return;
    }
    this.tune(known, () => notify(this.element, 'ChannelChangeSucceeded', [known],
      'ChannelChangeSucceeded', { channel: known }));
  }
  step(by) {
    const at = indexOf(channels, this.channel || current);
    this.setChannel(channels[(at + by + channels.length) % channels.length]);
  }

  stop() {
    const turn = ++this.turn;
    if (this.state === CONNECTING || this.state === PRESENTING) {
      shared.defer(() => turn === this.turn && this.changeState(STOPPED, undefined));
    }
  }
  release() {
    const turn = ++this.turn;
    if (this.state !== UNREALIZED) {
      shared.defer(() => turn === this.turn && this.changeState(UNREALIZED, undefined));
    }
  }

  setVolume(volume) {
    const percent = Number(volume);
    if (!(percent >= 0 && percent <= 100)) {
      return false;
    }
    this.volume = round(percent);
    return true;
  }

  components(type, activeOnly) {
    const found = [];
    if (this.state === PRESENTING) {
      for (let i = 0; i < COMPONENTS.length; ++i) {
        const one = COMPONENTS[i];
        const wanted = type === undefined || type === null || one.type === Number(type);
        if (wanted && (!activeOnly || this.selected[one.type] === one)) {
          found[found.length] = one;
        }
      }
    }
    return collection(found.length, (i) => found[i]);
  }
  select(what, on) {
    const whole = typeof what !== 'object' || what === null;  // a kind, not a component
    const type = whole ? Number(what) : what.type;
    if (this.state !== PRESENTING || !(type >= 0 && type <= 2)) {
      return;
    }
    if (on) {
      this.selected[type] = whole ? firstOf(type) : what;
    } else if (whole || this.selected[type] === what) {
      this.selected[type] = null;
    } else {
      return;
    }
    shared.defer(() => shared.components.notifyChange(this.element, 'SelectedComponent', type));
  }

  // The tuner's channels carry no stream events: the page gets the error of one that is not there,
  // which ends the listener.
  listen(url, name, listener) {
    const row = { __proto__: null, url, name, listener, next: this.streamEvents };
    this.streamEvents = row;
    shared.defer(() => {
      if (this.unlisten((other) => other === row) && typeof listener === 'function') {
        const event = new shared.intrinsics.Event('StreamEvent');
        Object.assign(event, { name, data: '', text: '', status: 'error' });
        shared.callPage(listener, this.element, [event]);
      }
    });
  }
  // True when there was such a listener.
  unlisten(isMeant) {
    let last = null;
    let found = false;
    for (let row = this.streamEvents; row !== null; row = row.next) {
      if (!isMeant(row)) {
        last = row;
        continue;
      }
      found = true;
      if (last) {
        last.next = row.next;
      } else {
        this.streamEvents = row.next;
      }
    }
    return found;
  }
}
const { size, setSize, setFullScreen } = shared.VisualObject.prototype;
Object.assign(BroadcastObject.prototype, { size, setSize, setFullScreen, place() {} });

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

shared.defineKind({
  name: 'broadcast',
  matches: (type) => test(/^video\/broadcast$/, type),
  make: (element) => new BroadcastObject(element),
  handlers: [
    'PlayStateChange', 'ChannelChangeSucceeded', 'ChannelChangeError', 'ProgrammesChanged',
    'FullScreenChange', 'ComponentChanged', 'SelectedComponentChanged', 'DRMRightsError',
    'ParentalRatingChange', 'ParentalRatingError',
  ],
  members: {
    ...shared.visualMembers,
    data: { get() { return ''; }, set() {} },
    playState: { get() { return this.state; } },
    currentChannel: { get() { return this.state === UNREALIZED ? null : this.channel; } },
    programmes: {
      get() { return this.state === PRESENTING ? programmes(this.channel) : collection(0); },
    },
    bindToCurrentChannel: { call() { return this.bind(); } },
    setChannel: { call(channel) { this.setChannel(channel); } },
    createChannelObject: { call: channelObject },
    nextChannel: { call() { this.step(1); } },
    prevChannel: { call() { this.step(-1); } },
    stop: { call() { this.stop(); } },
    release: { call() { this.release(); } },
    getChannelConfig: { call() { return channelConfig; } },
    selectComponent: { call(what) { this.select(what, true); } },
    unselectComponent: { call(what) { this.select(what, false); } },
    addStreamEventListener: { call(url, name, listener) { this.listen(url, name, listener); } },
    removeStreamEventListener: {
      call(url, name, listener) {
        this.unlisten((row) => row.url === url && row.name === name && row.listener === listener);
      },
    },
  },
});

if (window === window.top) {
  native.placeTuner(0, 0, WIDTH, HEIGHT, 0);
}
})
