// HTML media elements. The engine's own media is off, so that <video> and <audio> are unknown
// elements to it: accessors on HTMLUnknownElement.prototype (media_properties.js) make media
// elements of them.
//
// Behind an element is a Media object, which holds the algorithms of the standard: network and ready
// state, the play promise, seeking, events. Where the media comes from is a source, an object with
//
//   open(media)        begins; everything that follows is reported to `media`, never from inside
//                      this call
//   close()            ends; nothing is reported any more
//   play(), pause()    after the metadata only, as everything below
//   seek(seconds)      reports seeked() when the picture of the new position is there
//   setRate(factor)
//   setVolume(percent)
//   setWindow(x, y, width, height)   at any time from open on; pixels of the 1280x720 plane
//   select(kind, index, selected)    a track of a kind: 0 video, 1 audio, 2 text
//   position           seconds
//   buffered, seekable [start, end, start, end ...] in seconds
//   statistics         { total, dropped }, frames; may be absent
//
// and `media` offers to it
//
//   metadata(duration, width, height)  duration in seconds, NaN or Infinity too; ready state 1
//   setReady(state)    the ready state at the present position, 1 to 4
//   durationChanged(seconds), resized(width, height), progress(), seeked(), finished()
//   failed(code, message)   codes of MediaError
//   seekTo(seconds)    the source moves the position
//   paused, seeking, currentTime, ready, element
//   audioTracks, videoTracks, textTracks   lists of media_tracks.js
//
// shared.mediaSources is a list of functions (url or object) -> source or null, asked in order when
// an element selects its resource; shared.mediaOf(element) is its Media, null for other elements.
(function (native, shared) {
'use strict';
const { intrinsics } = shared;
const {
  DOMException, TypeError, Promise, WeakMap, weakGet, weakSet, getAttribute, hasAttribute, localName,
  children, uncurry, Math: { abs, max, min, round },
} = intrinsics;
const isNaN = intrinsics.Number.isNaN;

const UPDATE_INTERVAL = 250;  // of timeupdate, while playing. Unit: milliseconds
const now = performance.now.bind(performance);

// Tasks in the order in which they were queued; timers would be delayed when they nest.
const channel = new MessageChannel();
const tasks = [];
const post = channel.port2.postMessage.bind(channel.port2);
const shift = uncurry(Array.prototype.shift);
const sort = uncurry(Array.prototype.sort);
intrinsics.addEventListener(channel.port1, 'message', () => { shift(tasks)(); });
channel.port1.start();
function queue(task) {
  tasks[tasks.length] = task;
  post(0);
}

function error(name, message) { return new DOMException(message || name, name); }

function fireLater(target, name, fields) {
  queue(() => { shared.fire(target, name, fields); });
}

function fireAt(element, name) {
  if (native.trace) {
    native.trace(`"page":"${name}","element":"${localName(element)}"`);
  }
  shared.fire(element, name);
}

class MediaError {
  #code; #message;
  constructor(code, message) { this.#code = code; this.#message = message || ''; }
  get code() { return this.#code; }
  get message() { return this.#message; }
}

class TimeRanges {
  #flat;
  constructor(flat) { this.#flat = flat; }
  get length() { return this.#flat.length / 2; }
  start(index) { return this.#at(index, 0, arguments.length); }
  end(index) { return this.#at(index, 1, arguments.length); }
  #at(index, offset, count) {
    if (count === 0) {
      throw new TypeError('an index is missing');
    }
    const i = index >>> 0;
    if (i >= this.#flat.length / 2) {
      throw error('IndexSizeError');
    }
    return this.#flat[2 * i + offset];
  }
}

let playing = null;  // a list of { media, next } of those whose time runs

class Media {
  constructor(element) {
    this.element = element;
    this.volume = 1;
    this.muted = hasAttribute(element, 'muted');
    this.defaultRate = 1;
    this.paused = true;
    this.playPromises = [];
    this.network = 0;
    this.object = null;         // that the page set instead of a URL
    this.attributeSeen = null;  // `src` when the last load began
    this.audioTracks = new shared.tracks.AudioTrackList();
    this.videoTracks = new shared.tracks.VideoTrackList();
    this.textTracks = new shared.tracks.TextTrackList();
    this.generation = 0;  // of loads: what was queued for an earlier one is dropped
    this.reset();
  }

  reset() {
    this.ready = 0;
    this.error = null;
    this.seeking = false;
    this.hasEnded = false;
    this.autoplaying = true;
    this.duration = NaN;
    this.width = this.height = 0;
    this.target = null;        // of the seek that goes on
    this.startPosition = 0;    // asked for before the metadata
    this.hasLoadedData = false;
    this.rate = this.defaultRate;
    this.source = null;
    this.resource = null;
    this.lastUpdate = 0;
    this.played = [];
    this.playedFrom = null;  // where playback began, while it moves
  }

  fire(name) {
    const { generation } = this;
    queue(() => {
      if (generation === this.generation) {
        fireAt(this.element, name);
      }
    });
  }

  // --- Loading ---

  close() {
    const { source } = this;
    this.setPlayingTime(false);
    this.source = null;
    if (source) {
      this.show(false);
      source.close();
    }
    this.clearTracks();
  }

  // The load algorithm. `resource` is a URL or an object; null takes the element's attributes.
  load(resource) {
    const previous = this.network;
    ++this.generation;
    this.close();
    this.settlePlay('AbortError');
    if (previous === 1 || previous === 2) {
      this.fire('abort');
    }
    if (previous !== 0) {
      this.network = 0;
      this.fire('emptied');
      this.paused = true;
    }
    this.reset();
    this.attributeSeen = getAttribute(this.element, 'src');
    const chosen = resource === null ? this.attribute() : resource;
    if (chosen === null) {
      return;
    }
    this.network = 3;
    const object = typeof chosen === 'string' && shared.objectOfUrl(chosen);
    const { generation } = this;
    queue(() => {
      if (generation !== this.generation) {
        return;
      }
      this.network = 2;
      this.resource = chosen;
      this.fire('loadstart');
      this.select(object || chosen);
    });
  }

  // What the element's attribute, or its first <source>, names.
  attribute() {
    const own = getAttribute(this.element, 'src');
    if (own !== null) {
      return own;
    }
    const list = children(this.element);
    for (let i = 0; i < list.length; ++i) {
      const url = localName(list[i]) === 'source' ? getAttribute(list[i], 'src') : null;
      if (url) {
        return url;
      }
    }
    return null;
  }

  select(resource) {
    const given = typeof resource === 'string' && resource !== '' ? shared.resolve(resource) : resource;
    for (let i = 0; i < shared.mediaSources.length && !this.source; ++i) {
      this.source = given === '' ? null : shared.mediaSources[i](given, this);
    }
    if (!this.source) {
      this.failed(4, 'no source for this resource');
      return;
    }
    this.source.open(this);
    if (this.source) {
      this.applyVolume();
      this.show(true);
    }
  }

  failed(code, message) {
    if (this.error) {
      return;
    }
    this.error = new MediaError(code, message);
    this.network = code === 4 ? 3 : 1;
    this.setPlayingTime(false);
    this.fire('error');
    this.settlePlay('NotSupportedError');
    if (code === 4) {
      this.close();
    }
  }

  // --- Reports of the source ---

  metadata(duration, width, height) {
    this.duration = duration;
    this.width = width;
    this.height = height;
    this.fire('durationchange');
    if (width > 0) {
      this.fire('resize');
    }
    this.ready = 1;
    this.fire('loadedmetadata');
    if (this.startPosition > 0) {
      const { generation, startPosition } = this;
      queue(() => {
        if (generation === this.generation) {
          this.seekTo(startPosition);
        }
      });
    }
  }

  setReady(state) {
    const before = this.ready;
    if (state === before || before === 0) {
      return;
    }
    this.ready = state;
    if (before >= 3 && state < 3) {
      this.setPlayingTime(false);
      if (!this.paused && !this.hasEnded && !this.seeking && !this.error) {
        this.fire('timeupdate');
        this.fire('waiting');
      }
    }
    if (state >= 2 && !this.hasLoadedData) {
      this.hasLoadedData = true;
      this.fire('loadeddata');
    }
    if (before < 3 && state >= 3) {
      this.fire('canplay');
      if (!this.paused) {
        this.startPlaying();
      }
    }
    if (before < 4 && state === 4) {
      if (this.autoplaying && this.paused && hasAttribute(this.element, 'autoplay')) {
        this.paused = false;
        this.fire('play');
        this.startPlaying();
        this.source.play();
      }
      this.fire('canplaythrough');
    }
  }

  durationChanged(seconds) {
    if (seconds === this.duration || (isNaN(seconds) && isNaN(this.duration))) {
      return;
    }
    const position = this.currentTime;
    this.duration = seconds;
    if (this.ready >= 1) {
      this.fire('durationchange');
      if (position > seconds) {
        this.seekTo(seconds);
      }
    }
  }

  resized(width, height) {
    if (width === this.width && height === this.height) {
      return;
    }
    this.width = width;
    this.height = height;
    if (this.ready >= 1) {
      this.fire('resize');
    }
  }

  progress() { this.fire('progress'); }

  seeked() {
    if (!this.seeking) {
      return;
    }
    this.seeking = false;
    this.fire('timeupdate');
    this.fire('seeked');
    if (!this.paused && this.ready >= 3) {
      this.startPlaying();
    }
  }

  finished() {
    if (this.hasEnded || this.error) {
      return;
    }
    if (hasAttribute(this.element, 'loop')) {
      this.seekTo(0);
      return;
    }
    this.setPlayingTime(false);
    this.hasEnded = true;
    this.target = null;
    this.fire('timeupdate');
    if (!this.paused) {
      this.paused = true;
      this.fire('pause');
      this.settlePlay('AbortError');
      this.source.pause();
    }
    this.fire('ended');
  }

  // --- Playing ---

  play() {
    let settle;
    const promise = new Promise((resolve, reject) => { settle = { resolve, reject }; });
    if (this.error && this.error.code === 4) {
      settle.reject(error('NotSupportedError'));
      return promise;
    }
    this.playPromises[this.playPromises.length] = settle;
    if (this.network === 0) {
      this.load(this.object);
    }
    if (this.hasEnded) {
      this.seekTo(0);
    }
    if (this.paused) {
      this.paused = false;
      this.fire('play');
      if (this.ready >= 3) {
        this.startPlaying();
      } else {
        this.fire('waiting');
      }
      if (this.ready >= 1) {
        this.source.play();
      }
    } else if (this.ready >= 3) {
      this.settlePlay();
    }
    this.autoplaying = false;
    return promise;
  }

  pause() {
    if (this.network === 0) {
      this.load(this.object);
    }
    this.autoplaying = false;
    if (this.paused) {
      return;
    }
    this.setPlayingTime(false);
    this.paused = true;
    this.fire('timeupdate');
    this.fire('pause');
    this.settlePlay('AbortError');
    if (this.ready >= 1) {
      this.source.pause();
    }
  }

  startPlaying() {
    this.setPlayingTime(true);
    this.fire('playing');
    this.settlePlay();
  }

  // Settles the promises of play() as a task of its own: with an error, or without.
  settlePlay(name) {
    const promises = this.playPromises;
    this.playPromises = [];
    if (promises.length === 0) {
      return;
    }
    queue(() => {
      for (let i = 0; i < promises.length; ++i) {
        name ? promises[i].reject(error(name)) : promises[i].resolve();
      }
    });
  }

  setPlayingTime(runs) {
    if (runs === (this.playedFrom !== null)) {
      return;
    }
    this.notePlayed();
    this.playedFrom = runs ? this.currentTime : null;
    let others = null;
    for (let row = playing; row !== null; row = row.next) {
      if (row.media !== this) {
        others = { __proto__: null, media: row.media, next: others };
      }
    }
    playing = runs ? { __proto__: null, media: this, next: others } : others;
  }

  notePlayed() {
    const end = this.currentTime;
    if (this.playedFrom !== null && end > this.playedFrom) {
      this.played = shared.joinRanges(this.played, [this.playedFrom, end]);
      this.playedFrom = end;
    }
  }

  tick(time) {
    if (time - this.lastUpdate >= UPDATE_INTERVAL && !this.seeking) {
      this.lastUpdate = time;
      this.fire('timeupdate');
    }
    shared.updateCues(this.textTracks, this.currentTime);
  }

  // --- Time ---

  get currentTime() {
    if (this.ready === 0 || !this.source) {
      return this.startPosition;
    }
    if (this.hasEnded) {
      return this.duration;
    }
    if (this.seeking) {
      return this.target;
    }
    const { position } = this.source;
    return position > this.duration ? this.duration : position;
  }

  set currentTime(seconds) {
    if (this.ready === 0) {
      this.startPosition = seconds;
    } else {
      this.seekTo(seconds);
    }
  }

  seekTo(seconds) {
    this.notePlayed();
    this.hasEnded = false;
    this.seeking = true;
    this.target = this.nearest(seconds);
    if (this.playedFrom !== null) {
      this.playedFrom = this.target;
    }
    this.fire('seeking');
    this.source.seek(this.target);
  }

  // The seekable time that is nearest to `seconds`.
  nearest(seconds) {
    let target = max(0, seconds > this.duration ? this.duration : seconds);
    const { seekable } = this.source;
    let best = Infinity;
    for (let i = 0; i < seekable.length; i += 2) {
      const time = min(max(seconds, seekable[i]), seekable[i + 1]);
      if (abs(time - seconds) < best) {
        best = abs(time - seconds);
        target = time;
      }
    }
    return target;
  }

  // --- Sound and picture ---

  applyVolume() {
    if (this.source) {
      this.source.setVolume(this.muted ? 0 : round(this.volume * 100));
    }
  }

  // Text tracks are the page's, or end with their source.
  clearTracks() {
    for (const list of [this.audioTracks, this.videoTracks]) {
      shared.list.items(list).length = 0;
      shared.list.sync(list);
    }
  }

  // The picture lies in the element, with its aspect ratio kept. An element that the page takes out
  // of its document pauses.
  show(on) {
    const { element } = this;
    if (!on || localName(element) !== 'video') {
      shared.plane.present(element, false);
      shared.plane.untrack(element);
      return;
    }
    let last = '';
    let wasInDocument = false;
    shared.plane.present(element, true);
    shared.plane.track(element, (x, y, width, height, inDocument) => {
      if (wasInDocument && !inDocument) {
        this.pause();
      }
      wasInDocument = inDocument;
      const place = this.fitted(x, y, width, height);
      if (`${place}` !== last && this.source) {
        last = `${place}`;
        this.source.setWindow(place[0], place[1], place[2], place[3]);
      }
    });
  }

  fitted(x, y, width, height) {
    if (!this.width || !this.height) {
      return [x, y, width, height];
    }
    const scale = min(width / this.width, height / this.height);
    const w = round(this.width * scale);
    const h = round(this.height * scale);
    return [x + round((width - w) / 2), y + round((height - h) / 2), w, h];
  }

  setRate(factor) {
    if (factor !== this.rate) {
      this.rate = factor;
      this.fire('ratechange');
      if (this.ready >= 1) {
        this.source.setRate(factor);
      }
    }
  }
}

shared.atTick(() => {
  const time = now();
  for (let row = playing; row !== null; row = row.next) {
    row.media.tick(time);
  }
});

// --- Elements ---

const all = new WeakMap();
const isMedia = element => {
  const name = localName(element);
  return name === 'video' || name === 'audio';
};

shared.mediaSources = [];
shared.objectOfUrl = () => null;  // of media_source.js
shared.queueTask = queue;
shared.fireLater = fireLater;
shared.domError = error;
shared.TimeRanges = TimeRanges;
shared.MediaError = MediaError;

// Made at the first use; an element that names a resource begins to load it then.
shared.mediaOf = element => {
  let media = weakGet(all, element);
  if (!media && isMedia(element)) {
    media = new Media(element);
    weakSet(all, element, media);
    shared.mediaMade(media);
  }
  return media || null;
};

// Flat lists of ranges, [start, end, start, end ...] in order and apart from each other.
shared.joinRanges = (a, b) => {
  const pairs = [];
  for (const list of [a, b]) {
    for (let i = 0; i < list.length; i += 2) {
      pairs[pairs.length] = [list[i], list[i + 1]];
    }
  }
  sort(pairs, (x, y) => x[0] - y[0]);
  const result = [];
  for (const [start, end] of pairs) {
    const last = result.length - 1;
    if (last >= 0 && start <= result[last]) {
      result[last] = max(result[last], end);
    } else {
      result[last + 1] = start;
      result[last + 2] = end;
    }
  }
  return result;
};

shared.intersectRanges = (a, b) => {
  const result = [];
  for (let i = 0; i < a.length; i += 2) {
    for (let j = 0; j < b.length; j += 2) {
      const start = max(a[i], b[j]);
      const end = min(a[i + 1], b[j + 1]);
      if (start < end) {
        result[result.length] = start;
        result[result.length] = end;
      }
    }
  }
  return result;
};
})
