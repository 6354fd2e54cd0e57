// HTML media elements. The engine's own media is off, so that <video> and <audio> are unknown
// elements to it: accessors on HTMLUnknownElement.prototype (media_properties.js) make media
// elements of them.
//
// Behind an element is a Media object with the algorithms of the standard: network and ready state,
// the play promise, seeking, events. Where the media comes from is a source, an object with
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
//   suspend(), resume()  of an element outside its document; may be absent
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
  Promise, WeakMap, weakGet, weakSet, getAttribute, hasAttribute, localName,
  Math: { abs, max, min },
} = intrinsics;
const { MediaError, queueTask: queue, domError: error } = shared;
const isNaN = intrinsics.Number.isNaN;

class Media extends shared.MediaState {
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
    const chosen = resource === null ? this.attributeSeen : resource;
    if (chosen === null && !this.hasResource()) {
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
      if (chosen === null) {
        this.tryNextSource();
      } else {
        this.select(object || chosen);
      }
    });
  }

  select(resource) {
    const isUrl = typeof resource === 'string' && resource !== '';
    const given = isUrl ? shared.resolve(resource) : resource;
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
    if (this.candidate !== null && this.ready === 0) {
      this.close();
      shared.fireLater(this.candidate, 'error');
      this.tryNextSource();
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
      if (!this.paused && !this.seeking) {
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
      if (this.ready < 3) {
        this.fire('waiting');
      } else if (!this.seeking) {
        this.startPlaying();
      }
      if (this.ready >= 1 && this.source) {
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
    if (this.ready >= 1 && this.source) {
      this.source.pause();
    }
  }

  startPlaying() {
    this.setPlayingTime(true);
    this.fire('playing');
    this.settlePlay();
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
    if (!this.source) {
      return;
    }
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

  setRate(factor) {
    if (factor !== this.rate) {
      this.rate = factor;
      this.fire('ratechange');
      if (this.ready >= 1 && this.source) {
        this.source.setRate(factor);
      }
    }
  }
}

// --- Elements ---

const all = new WeakMap();
const isMedia = element => {
  const name = localName(element);
  return name === 'video' || name === 'audio';
};

shared.mediaSources = [];
shared.objectOfUrl = () => null;  // of media_source.js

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
})
