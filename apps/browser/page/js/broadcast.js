// The video/broadcast object: OIPF DAE volume 5, 7.13, over a tuner that has a few channels with
// test pictures. The arbiter of the library decides whether the tuner or a player is shown.
(function (native, shared) {
'use strict';
const { uncurry, Number, Object, Math: { round } } = shared.intrinsics;
const { notify, plane, collection, tuner } = shared;
const { channels, channelConfig, firstOf } = tuner;
const test = uncurry(RegExp.prototype.test);
const indexOf = uncurry(Array.prototype.indexOf);

const UNREALIZED = 0, CONNECTING = 1, PRESENTING = 2, STOPPED = 3;
const UNKNOWN_CHANNEL = 5, OVERTAKEN = 6, NO_RESOURCES = 11;  // errors
const TUNING = 100;  // milliseconds until a channel is presented
const WIDTH = 1280, HEIGHT = 720;

let lookedAt = null;  // the object whose place the tuner's picture has

class BroadcastObject {
  constructor(element) {
    this.element = element;
    this.state = UNREALIZED;
    this.channel = null;
    this.volume = 100;
    this.fullScreen = false;
    this.turn = 0;  // of the tuning under way; a later request overtakes it
    this.wanted = null;  // the channel that the page has asked for, until the result is there
    this.selected = [firstOf(0), firstOf(1), null];
    this.streamEvents = null;
    this.wasInDocument = false;
  }

  end() {
    ++this.turn;
    this.wanted = null;
    this.state = UNREALIZED;
    this.leave();
  }
  leave() {
    plane.untrack(this.element);
    plane.present(this.element, false);
    if (lookedAt === this) {
      lookedAt = null;
      native.presentTuner(false);
      native.placeTuner(0, 0, WIDTH, HEIGHT, indexOf(channels, tuner.current));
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

  // Begins a request, which ends the one under way.
  begin(wanted) {
    if (this.wanted) {
      const overtaken = this.wanted;
      shared.defer(() => this.refuse(overtaken, OVERTAKEN));
    }
    this.wanted = wanted;
    return ++this.turn;
  }
  succeed(channel) {
    notify(this.element, 'ChannelChangeSucceeded', [channel], 'ChannelChangeSucceeded',
      { channel });
  }
  refuse(channel, errorState) {
    notify(this.element, 'ChannelChangeError', [channel, errorState], 'ChannelChangeError',
      { channel, errorState });
  }

  // The steps of a tuning, each a task: connecting, presenting, and the report of the change, where
  // the page has asked for the channel.
  tune(channel, isWanted) {
    const turn = this.begin(isWanted ? channel : null);
    const step = (f, delay) => shared.intrinsics.setTimeout(() => turn === this.turn && f(), delay);
    step(() => {
      if (!native.requestTuner()) {
        this.wanted = null;
        if (isWanted) {
          this.refuse(channel, NO_RESOURCES);
        }
        this.changeState(UNREALIZED, NO_RESOURCES);
        return;
      }
      this.channel = tuner.current = channelConfig.currentChannel = channel;
      this.changeState(CONNECTING, undefined);
      this.track();
      step(() => {
        this.wanted = null;
        this.changeState(PRESENTING, undefined);
        if (isWanted) {
          this.succeed(channel);
        }
        notify(this.element, 'ProgrammesChanged', [], 'ProgrammesChanged', {});
      }, TUNING);
    }, 0);
  }

  track() {
    lookedAt = this;
    native.presentTuner(true);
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
    const shown = native.showsTuner();
    if (shown && lookedAt === this) {
      const channel = this.state === STOPPED ? -1 : indexOf(channels, this.channel);
      native.placeTuner(x, y, width, height, channel);
    }
    plane.present(this.element, shown && this.state !== UNREALIZED);
    if (this.state === PRESENTING && !shown) {
      this.changeState(CONNECTING, NO_RESOURCES);  // a player has the picture
    } else if (this.state === CONNECTING && shown && this.interrupted) {
      this.changeState(PRESENTING, undefined);
    }
    this.interrupted = this.state === CONNECTING && !shown;
  }

  bind() {
    if (this.state === PRESENTING || this.state === CONNECTING) {
      return this.channel;
    }
    this.tune(tuner.current, false);
    return tuner.current;
  }

  setChannel(wanted) {
    if (wanted === null || wanted === undefined) {
      const turn = this.begin(null);
      shared.defer(() => {
        if (turn === this.turn) {
          if (this.state !== UNREALIZED) {
            this.changeState(UNREALIZED, undefined);
          }
          this.succeed(null);
        }
      });
      return;
    }
    const known = channels.getChannel(wanted.ccid) ||
      channels.getChannelByTriplet(wanted.onid, wanted.tsid, wanted.sid);
    if (known === null) {
      shared.defer(() => this.refuse(wanted, UNKNOWN_CHANNEL));
      return;
    }
    this.tune(known, true);
  }
  step(by) {
    const at = indexOf(channels, this.channel || tuner.current);
    this.setChannel(channels[(at + by + channels.length) % channels.length]);
  }

  stop() {
    const turn = this.begin(null);
    if (this.state === CONNECTING || this.state === PRESENTING) {
      shared.defer(() => turn === this.turn && this.changeState(STOPPED, undefined));
    }
  }
  release() {
    const turn = this.begin(null);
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
      for (let i = 0; i < tuner.components.length; ++i) {
        const one = tuner.components[i];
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
      get() { return this.state === PRESENTING ? tuner.programmes(this.channel) : collection(0); },
    },
    bindToCurrentChannel: { call() { return this.bind(); } },
    setChannel: { call(channel) { this.setChannel(channel); } },
    createChannelObject: { call: tuner.channelObject },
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
  native.presentTuner(false);
  native.placeTuner(0, 0, WIDTH, HEIGHT, native.tunedChannel());
}
})
