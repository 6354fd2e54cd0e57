// The state of a media element apart from its algorithms: events, promises, what was played, the
// place of its picture.
(function (native, shared) {
'use strict';
const {
  getAttribute, hasAttribute, localName, children, Math: { min, round },
} = shared.intrinsics;
const { queueTask: queue, domError: error } = shared;

const UPDATE_INTERVAL = 250;  // of timeupdate, while playing. Unit: milliseconds
const now = performance.now.bind(performance);

function fireAt(element, name) {
  if (native.trace) {
    native.trace(`"page":"${name}","element":"${localName(element)}"`);
  }
  shared.fire(element, name);
}

let playing = null;  // a list of { media, next } of those whose time runs

class MediaState {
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
    this.candidate = null;      // the <source> that was tried last
    this.awaitsSource = false;  // all have been tried
    this.lastUpdate = 0;
    this.played = [];
    this.playedFrom = null;  // where playback began, while it moves
  }

  // True when the element or a <source> in it names something.
  hasResource() {
    const list = children(this.element);
    let found = getAttribute(this.element, 'src') !== null;
    for (let i = 0; i < list.length; ++i) {
      found = found || (localName(list[i]) === 'source' && !!getAttribute(list[i], 'src'));
    }
    return found;
  }

  // The URL of the next <source> that may be played, which becomes the candidate; null when there
  // is none. Those that are passed over are notified.
  nextSource() {
    const list = children(this.element);
    let at = 0;
    for (let i = 0; i < list.length; ++i) {
      at = list[i] === this.candidate ? i + 1 : at;
    }
    for (; at < list.length; ++at) {
      if (localName(list[at]) === 'source') {
        this.candidate = list[at];
        const url = getAttribute(list[at], 'src');
        if (url && shared.mayPlay(getAttribute(list[at], 'type'))) {
          return url;
        }
        shared.fireLater(list[at], 'error');
      }
    }
    return null;
  }

  // Goes on with the next <source> that may be played, or waits for another one.
  tryNextSource() {
    this.resource = this.nextSource();
    this.network = this.resource === null ? 3 : 2;
    this.awaitsSource = this.resource === null;
    if (this.resource !== null) {
      this.select(shared.objectOfUrl(this.resource) || this.resource);
    }
  }

  fire(name) {
    const { generation } = this;
    queue(() => {
      if (generation === this.generation) {
        fireAt(this.element, name);
      }
    });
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
    shared.plane.track(element, (x, y, width, height, inDocument) => {
      shared.plane.present(element, !native.showsTuner());
      if (wasInDocument && !inDocument) {
        this.pause();
        if (this.source && this.source.suspend) {
          this.source.suspend();
        }
      } else if (!wasInDocument && inDocument && this.source && this.source.resume) {
        this.source.resume();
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
}

shared.atTick(() => {
  const time = now();
  for (let row = playing; row !== null; row = row.next) {
    row.media.tick(time);
  }
});

shared.MediaState = MediaState;
})
