// A MediaSource as the source of a media element: feeds the player and finds the ready state out.
(function (native, shared) {
'use strict';
const {
  Number, parseJson, setInterval, clearInterval, uncurry, WeakRef, Math: { floor, max, min },
} = shared.intrinsics;
const deref = uncurry(WeakRef.prototype.deref);
const { fireLater, queueTask } = shared;
const { items, sync } = shared.list;
const { ofBuffer, removeMediaTracks } = shared.mse;
const isNaN = Number.isNaN;
const FEED_INTERVAL = 50;        // Unit of the three: milliseconds
const PROGRESS_INTERVAL = 350;
const STALL = 400;               // without moving, playback waits for data
const AHEAD_FOR_FUTURE = 0.15;   // Unit of both: seconds
const AHEAD_FOR_ENOUGH = 2;
const clock = performance.now.bind(performance);

class MseSource {
  #state; #media = null; #lastProgress = 0; #position = 0; #movedAt = 0; #id = 0; #timer = 0;
  #isSuspended = false; #suspendedAt = 0; #total = 0;
  #window = { __proto__: null, x: 0, y: 0, width: 0, height: 0 };
  constructor(state) { this.#state = state; }

  open(media) {
    const state = this.#state;
    this.#media = media;
    this.#id = native.mseCreate();
    // Neither the list of handlers nor the timer keeps an element that the page has lost.
    const weak = new WeakRef(this);
    shared.on(this.#id, (name) => {
      const source = deref(weak);
      if (source) {
        source.#report(name);
      }
    });
    shared.releaseWith(media.element, this.#id);
    state.id = this.#id;
    state.media = media;
    state.source = this;
    state.readyState = 'open';
    fireLater(state.self, 'sourceopen');
    const timer = setInterval(() => {
      const source = deref(weak);
      source ? source.update(false) : clearInterval(timer);
    }, FEED_INTERVAL);
    this.#timer = timer;
  }

  close() {
    const state = this.#state;
    const all = items(state.buffers);
    for (let i = 0; i < all.length; ++i) {
      const buffer = ofBuffer(all[i]);
      removeMediaTracks(buffer, this.#media);
      buffer.owner = null;
      buffer.update = null;
      buffer.updating = false;
    }
    for (const list of [state.active, state.buffers]) {
      if (items(list).length > 0) {
        items(list).length = 0;
        sync(list);
        fireLater(list, 'removesourcebuffer');
      }
    }
    clearInterval(this.#timer);
    shared.off(this.#id);
    native.release(this.#id);
    this.#media = null;
    state.media = state.source = null;
    state.readyState = 'closed';
    state.duration = NaN;
    state.live = null;
    fireLater(state.self, 'sourceclose');
  }

  // Gives the player back while the page has put the element aside; the buffers stay. Only a
  // paused element is suspended.
  suspend() {
    if (!this.#isSuspended) {
      this.#suspendedAt = this.position;
      this.#total = this.statistics.total;
      this.#isSuspended = true;
      native.mseSuspend(this.#id);
    }
  }
  resume() {
    if (this.#isSuspended) {
      this.#isSuspended = false;
      native.mseResume(this.#id, this.#suspendedAt);
      this.#media.applyVolume();
      const { x, y, width, height } = this.#window;
      native.mseSetRect(this.#id, x, y, width, height);
      this.#movedAt = clock();
      this.updateSoon();
    }
  }

  play() {
    this.resume();
    this.#movedAt = clock();
    native.msePlay(this.#id, this.#media.rate !== 0);
  }
  pause() { native.msePlay(this.#id, false); }
  setRate(factor) {
    if (!this.#media.paused) {
      native.msePlay(this.#id, factor !== 0);
    }
  }
  seek(seconds) {
    this.resume();
    native.mseSeek(this.#id, seconds);
    this.#movedAt = clock();
    this.updateSoon();
  }
  setVolume(percent) { native.mseSetVolume(this.#id, percent); }
  setWindow(x, y, width, height) {
    this.#window = { __proto__: null, x, y, width, height };
    native.mseSetRect(this.#id, x, y, width, height);
  }
  get position() {
    return this.#isSuspended ? this.#suspendedAt : native.msePosition(this.#id);
  }
  get statistics() {
    const now = this.#isSuspended ? 0 : parseJson(native.mseStatistics(this.#id)).shown;
    return { total: this.#total + now, dropped: 0 };
  }

  get buffered() {
    const state = this.#state;
    const all = items(state.active);
    if (all.length === 0) {
      return [];
    }
    let end = 0;
    for (let i = 0; i < all.length; ++i) {
      const { buffered } = ofBuffer(all[i]).now;
      end = max(end, buffered.length > 0 ? buffered[buffered.length - 1] : 0);
    }
    let common = [0, end];
    for (let i = 0; i < all.length; ++i) {
      const ranges = [];
      const { buffered } = ofBuffer(all[i]).now;
      for (let j = 0; j < buffered.length; ++j) {
        ranges[j] = buffered[j];
      }
      if (state.readyState === 'ended' && ranges.length > 0) {
        ranges[ranges.length - 1] = end;
      }
      common = shared.intersectRanges(common, ranges);
    }
    return common;
  }

  get seekable() {
    const { duration, live } = this.#state;
    if (isNaN(duration)) {
      return [];
    }
    if (duration !== Infinity) {
      return [0, duration];
    }
    const { buffered } = this;
    const end = buffered.length > 0 ? buffered[buffered.length - 1] : 0;
    if (live) {
      return end > 0 ? [min(live[0], buffered[0]), max(live[1], end)] : live;
    }
    return end > 0 ? [0, end] : [];
  }

  #report(name) {
    if (name === 'complete' && this.#state.readyState === 'ended') {
      this.#media.finished();
    }
  }

  updateSoon() {
    queueTask(() => { this.update(false); });
  }

  // Feeds the player and finds the ready state out, after changes and many times a second.
  update(hasChanged) {
    const media = this.#media;
    if (!media || media.error || this.#isSuspended || !this.#hasMetadata()) {
      return;
    }
    native.mseFeed(this.#id);
    if (native.mseHasFailed(this.#id)) {
      media.failed(3, 'the player refuses the stream');
      return;
    }
    const time = clock();
    if (hasChanged && time - this.#lastProgress > PROGRESS_INTERVAL) {
      this.#lastProgress = time;
      media.progress();
    }
    const { currentTime } = media;
    if (currentTime !== this.#position || media.paused || media.ready < 3) {
      this.#position = currentTime;
      this.#movedAt = time;
    }
    const isStalled = time - this.#movedAt > STALL;
    const isAtEnd = this.#state.readyState === 'ended' && currentTime >= media.duration - 0.05;
    const end = native.msePlayableEnd(this.#id, currentTime);
    const ahead = end - currentTime;
    // Whether data comes fast enough is not known at the moment when some has come.
    const most = hasChanged ? max(media.ready, 3) : 4;
    if (media.seeking && (end > currentTime || isAtEnd)) {
      media.seeked();
    }
    if (isAtEnd) {
      media.setReady(max(media.ready, 2));
    } else if (end < 0) {
      media.setReady(1);
    } else if (this.#state.readyState === 'ended' && end >= media.duration - 0.1) {
      media.setReady(most);
    } else if (ahead < AHEAD_FOR_FUTURE || (isStalled && ahead < 4 * AHEAD_FOR_FUTURE)) {
      media.setReady(2);
    } else {
      media.setReady(ahead >= AHEAD_FOR_ENOUGH ? most : 3);
    }
    if (isAtEnd && (currentTime >= media.duration || isStalled)) {
      media.finished();
    }
  }

  // True when every SourceBuffer knows its tracks; reports the metadata the first time.
  #hasMetadata() {
    const media = this.#media;
    const all = items(this.#state.buffers);
    if (media.ready > 0 || all.length === 0) {
      this.#reportSize();
      return media.ready > 0;
    }
    for (let i = 0; i < all.length; ++i) {
      if (!ofBuffer(all[i]).hasInit) {
        return false;
      }
    }
    const [width, height] = this.#size();
    media.metadata(this.#state.duration, width, height);
    if (!media.paused) {
      this.play();
    }
    return true;
  }

  // Of the video at the present position; before there is any, of the initialization segment.
  #size() {
    const size = native.mseVideoSize(this.#id, this.#media.currentTime);
    if (size !== undefined) {
      return [floor(size / 65536), size % 65536];
    }
    const all = items(this.#state.buffers);
    for (let i = 0; i < all.length; ++i) {
      const { tracks } = ofBuffer(all[i]).now;
      for (let j = 0; j < tracks.length; ++j) {
        if (tracks[j].kind === 0) {
          return [tracks[j].width, tracks[j].height];
        }
      }
    }
    return [0, 0];
  }

  #reportSize() {
    const [width, height] = this.#size();
    if (width > 0) {
      this.#media.resized(width, height);
    }
  }
}

shared.mse.MseSource = MseSource;
})
