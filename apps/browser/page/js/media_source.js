// MediaSource of Media Source Extensions, and object URLs of one.
(function (native, shared) {
'use strict';
const {
  TypeError, EventTarget, Map, Number, URL, defineProperty, uncurry, apply, isFinite,
  Math: { max, floor, random },
} = shared.intrinsics;
const { domError, fireLater, list: { items, add, remove } } = shared;
const {
  SourceBuffer, SourceBufferList, MseSource, ofBuffer, newBuffer, contains, cancel, refresh,
  removeMediaTracks, setUntimed,
} = shared.mse;
const isNaN = Number.isNaN;
const MAX_BUFFERS = 4;

let ofSource;  // the inside of a MediaSource

class MediaSource extends EventTarget {
  #state = new SourceState(this);
  static { ofSource = (source) => source.#state; }

  static isTypeSupported(type) { return shared.parseMediaType(`${type}`) !== null; }
  static get canConstructInDedicatedWorker() { return false; }

  get sourceBuffers() { return this.#state.buffers; }
  get activeSourceBuffers() { return this.#state.active; }
  get readyState() { return this.#state.readyState; }

  get duration() { return this.#state.readyState === 'closed' ? NaN : this.#state.duration; }
  set duration(value) {
    const duration = Number(value);
    const state = this.#state;
    if (isNaN(duration) || duration < 0) {
      throw new TypeError('no duration');
    }
    state.demandOpenAndIdle();
    state.changeDuration(duration);
  }

  addSourceBuffer(type) {
    const state = this.#state;
    const name = `${type}`;
    if (name === '') {
      throw new TypeError('a type is missing');
    }
    const parsed = shared.parseMediaType(name);
    if (!parsed) {
      throw domError('NotSupportedError');
    }
    if (state.readyState !== 'open') {
      throw domError('InvalidStateError');
    }
    if (items(state.buffers).length >= MAX_BUFFERS) {
      throw domError('QuotaExceededError');
    }
    return state.addBuffer(parsed);
  }

  removeSourceBuffer(buffer) {
    if (!(buffer instanceof SourceBuffer)) {
      throw new TypeError('no SourceBuffer');
    }
    if (!contains(this.#state.buffers, buffer)) {
      throw domError('NotFoundError');
    }
    this.#state.removeBuffer(buffer);
  }

  endOfStream(error) {
    if (error !== undefined && error !== 'network' && error !== 'decode') {
      throw new TypeError('no error of a stream');
    }
    this.#state.demandOpenAndIdle();
    this.#state.end(error);
  }

  setLiveSeekableRange(start, end) {
    const from = Number(start);
    const to = Number(end);
    if (!isFinite(from) || !isFinite(to)) {
      throw new TypeError('finite numbers are expected');
    }
    this.#state.demandOpen();
    if (from < 0 || from > to) {
      throw new TypeError('no range');
    }
    this.#state.live = [from, to];
  }

  clearLiveSeekableRange() {
    this.#state.demandOpen();
    this.#state.live = null;
  }
}
shared.defineHandlers(MediaSource.prototype, ['sourceopen', 'sourceended', 'sourceclose']);

class SourceState {
  constructor(self) {
    this.self = self;
    this.buffers = new SourceBufferList();
    this.active = new SourceBufferList();
    this.readyState = 'closed';
    this.duration = NaN;
    this.live = null;
    this.media = null;   // attached to
    this.source = null;  // of the element
    this.id = 0;         // of the native object
  }

  demandOpen() {
    if (this.readyState !== 'open') {
      throw domError('InvalidStateError', `the MediaSource is ${this.readyState}`);
    }
  }

  demandOpenAndIdle() {
    this.demandOpen();
    const all = items(this.buffers);
    for (let i = 0; i < all.length; ++i) {
      if (all[i].updating) {
        throw domError('InvalidStateError', 'a SourceBuffer is updating');
      }
    }
  }

  addBuffer(parsed) {
    const { AudioTrackList, VideoTrackList, TextTrackList } = shared.tracks;
    const state = {
      owner: this, self: null,
      id: native.mseAddBuffer(this.id, parsed.container, parsed.hasVideo, parsed.hasAudio),
      updating: false, removing: false, update: null, mode: 'segments', offset: 0,
      windowStart: 0, windowEnd: Infinity, hasInit: false,
      audioTracks: new AudioTrackList(), videoTracks: new VideoTrackList(),
      textTracks: new TextTrackList(),
      now: { buffered: [], offset: 0, highestEnd: 0, highestStart: 0, duration: 0, tracks: [] },
    };
    const buffer = newBuffer(state);
    setUntimed(state, parsed.isUntimed);
    add(this.buffers, buffer);
    fireLater(this.buffers, 'addsourcebuffer');
    return buffer;
  }

  removeBuffer(buffer) {
    const state = ofBuffer(buffer);
    cancel(state);
    removeMediaTracks(state, this.media);
    if (remove(this.active, buffer)) {
      fireLater(this.active, 'removesourcebuffer');
    }
    remove(this.buffers, buffer);
    fireLater(this.buffers, 'removesourcebuffer');
    native.mseDropBuffer(this.id, state.id);
    state.owner = null;
    this.changed();
  }

  highest(name) {
    let most = 0;
    const all = items(this.buffers);
    for (let i = 0; i < all.length; ++i) {
      most = max(most, ofBuffer(all[i]).now[name]);
    }
    return most;
  }

  // The duration change algorithm.
  changeDuration(duration) {
    if (duration === this.duration) {
      return;
    }
    if (duration < this.highest('highestStart')) {
      throw domError('InvalidStateError', 'frames begin after this duration');
    }
    this.setDuration(max(duration, this.highest('highestEnd')));
  }

  setDuration(duration) {
    this.duration = duration;
    if (this.media) {
      this.media.durationChanged(duration);
    }
  }

  end(error) {
    this.readyState = 'ended';
    fireLater(this.self, 'sourceended');
    if (error) {
      const code = this.media.ready === 0 ? 4 : error === 'network' ? 2 : 3;
      this.media.failed(code, `end of stream: ${error}`);
      return;
    }
    const end = this.highest('highestEnd');
    if (end !== this.duration) {
      this.setDuration(end);
    }
    native.mseEnd(this.id, true);
    this.refreshAll();
    this.changed();
  }

  // Media that follows the end of the stream takes the mark back.
  reopen() {
    if (this.readyState === 'ended') {
      this.readyState = 'open';
      native.mseEnd(this.id, false);
      this.refreshAll();
      fireLater(this.self, 'sourceopen');
    }
  }

  refreshAll() {
    const all = items(this.buffers);
    for (let i = 0; i < all.length; ++i) {
      refresh(ofBuffer(all[i]));
    }
  }

  // Media has come, gone or ended.
  changed() {
    if (this.source) {
      this.source.updateSoon();
    }
  }
}

// --- Object URLs, and what the window shows ---

const sources = new Map();  // object URL -> MediaSource
const mapGet = uncurry(Map.prototype.get);
const mapSet = uncurry(Map.prototype.set);
const mapDelete = uncurry(Map.prototype.delete);
const createUrl = URL.createObjectURL;
const revokeUrl = URL.revokeObjectURL;
const { origin } = window.location;
let made = 0;
defineProperty(URL, 'createObjectURL', {
  configurable: true, writable: true, enumerable: true,
  value: function createObjectURL(object) {
    if (!(object instanceof MediaSource)) {
      return apply(createUrl, URL, [object]);
    }
    const url = `blob:${origin}/${floor(random() * 2 ** 48).toString(16)}-${++made}`;
    mapSet(sources, url, object);
    return url;
  },
});
defineProperty(URL, 'revokeObjectURL', {
  configurable: true, writable: true, enumerable: true,
  value: function revokeObjectURL(url) {
    if (!mapDelete(sources, `${url}`)) {
      apply(revokeUrl, URL, [url]);
    }
  },
});

// What a URL stands for when a load begins: a page may revoke it right afterwards.
shared.objectOfUrl = (url) => mapGet(sources, url);

shared.mediaSources[shared.mediaSources.length] = (source) => {
  if (!(source instanceof MediaSource) || ofSource(source).readyState !== 'closed') {
    return null;
  }
  return new MseSource(ofSource(source));
};

shared.nameClass(MediaSource, 'MediaSource');
for (const name of ['ManagedMediaSource', 'ManagedSourceBuffer', 'WebKitMediaSource']) {
  delete window[name];
}
})
