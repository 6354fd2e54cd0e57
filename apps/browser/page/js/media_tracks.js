// The track lists of media elements and SourceBuffers.
(function (native, shared) {
'use strict';
const { Event, EventTarget, Symbol, WeakMap, weakGet, weakSet, defineProperty, uncurry, Array } =
  shared.intrinsics;
const iterator = uncurry(Array.prototype[Symbol.iterator]);

// on... properties of a class, as DOM event handlers.
shared.defineHandlers = (prototype, names) => {
  const handlers = new WeakMap();  // target -> { name: { handler, listener } }
  for (const name of names) {
    defineProperty(prototype, `on${name}`, {
      configurable: true,
      enumerable: true,
      get() {
        const known = weakGet(handlers, this);
        return known && known[name] ? known[name].handler : null;
      },
      set(handler) {
        let known = weakGet(handlers, this);
        if (!known) {
          weakSet(handlers, this, known = { __proto__: null });
        }
        const isFirst = known[name] === undefined;
        known[name] = { handler: typeof handler === 'function' ? handler : null };
        if (isFirst) {  // the place among the listeners is that of the first setting
          shared.intrinsics.addEventListener(this, name, (event) => {
            if (known[name].handler) {
              return shared.intrinsics.apply(known[name].handler, this, [event]);
            }
            return undefined;
          });
        }
      },
    });
  }
};

// A name for Object.prototype.toString, as classes of the platform have one.
shared.nameClass = (constructor, name) => {
  defineProperty(constructor.prototype, Symbol.toStringTag, { value: name, configurable: true });
  defineProperty(window, name, { value: constructor, writable: true, configurable: true });
};

// A list that a page sees as an array without its operations. `items` is what it holds; the owner
// changes it and calls `sync`.
let items;
let sync;
class List extends EventTarget {
  #items = [];
  #shown = 0;
  get length() { return this.#items.length; }
  [Symbol.iterator]() { return iterator(this.#items); }


  static {
    items = (list) => list.#items;
    sync = (list) => {
      const all = list.#items;
      for (let i = 0; i < all.length; ++i) {
        defineProperty(list, i, { value: all[i], configurable: true, enumerable: true });
      }
      for (let i = all.length; i < list.#shown; ++i) {
        delete list[i];
      }
      list.#shown = all.length;
    };
  }
}

function add(list, item) {
  const all = items(list);
  all[all.length] = item;
  sync(list);
}

// False when it was not there.
function remove(list, item) {
  const all = items(list);
  for (let i = 0; i < all.length; ++i) {
    if (all[i] === item) {
      for (let j = i + 1; j < all.length; ++j) {
        all[j - 1] = all[j];
      }
      --all.length;
      sync(list);
      return true;
    }
  }
  return false;
}
shared.list = { __proto__: null, List, items, sync, add, remove };

function fireTrack(list, name, track) {
  shared.queueTask(() => {
    const event = new Event(name);
    defineProperty(event, 'track', { value: track, enumerable: true });
    shared.intrinsics.dispatchEvent(list, event);
  });
}

class TrackList extends List {
  getTrackById(id) {
    const all = items(this);
    for (let i = 0; i < all.length; ++i) {
      if (all[i].id === `${id}`) {
        return all[i];
      }
    }
    return null;
  }
}
shared.defineHandlers(TrackList.prototype, ['change', 'addtrack', 'removetrack']);

class AudioTrackList extends TrackList {}
class VideoTrackList extends TrackList {
  get selectedIndex() {
    const all = items(this);
    for (let i = 0; i < all.length; ++i) {
      if (all[i].selected) {
        return i;
      }
    }
    return -1;
  }
}
class TextTrackList extends TrackList {}

let isOn;
let setOn;
let forget;
// `choose` is called when the page turns a track on or off.
class MediaTrack {
  #fields; #on; #choose;
  constructor(fields, on, choose) {
    this.#fields = fields;
    this.#on = on;
    this.#choose = choose;
  }
  get id() { return this.#fields.id; }
  get kind() { return this.#fields.kind; }
  get label() { return this.#fields.label; }
  get language() { return this.#fields.language; }
  get sourceBuffer() { return this.#fields.sourceBuffer || null; }

  static {
    forget = (track) => { track.#fields.sourceBuffer = null; };
    isOn = (track) => track.#on;
    setOn = (track, on) => {
      if (on !== track.#on) {
        track.#on = on;
        track.#choose(track, on);
      }
    };
  }
}
class AudioTrack extends MediaTrack {
  get enabled() { return isOn(this); }
  set enabled(on) { setOn(this, !!on); }
}
class VideoTrack extends MediaTrack {
  get selected() { return isOn(this); }
  set selected(on) { setOn(this, !!on); }
}

shared.addTrack = (list, track) => {
  add(list, track);
  fireTrack(list, 'addtrack', track);
};
shared.removeTrack = (list, track) => {
  if (remove(list, track)) {
    if (track instanceof MediaTrack) {
      forget(track);
    }
    fireTrack(list, 'removetrack', track);
  }
};

class TextTrackCueList {
  #cues;
  constructor(cues) { this.#cues = cues; }
  get length() { return this.#cues.length; }
  [Symbol.iterator]() { return iterator(this.#cues); }
  getCueById(id) {
    for (let i = 0; i < this.#cues.length; ++i) {
      if (this.#cues[i].id === `${id}`) {
        return this.#cues[i];
      }
    }
    return null;
  }
}

function cueList(cues) {
  const list = new TextTrackCueList(cues);
  for (let i = 0; i < cues.length; ++i) {
    defineProperty(list, i, { value: cues[i], configurable: true, enumerable: true });
  }
  return list;
}

// Finds the cues that are active at a time of playback, and reports changes.
let update;
// Tracks that pages make, and those of the media's own cues.
class TextTrack extends EventTarget {
  #fields; #mode; #cues = []; #active = []; #changed;
  constructor(fields, mode, changed) {
    super();
    this.#fields = fields;
    this.#mode = mode;
    this.#changed = changed;
  }
  get id() { return this.#fields.id || ''; }
  get kind() { return this.#fields.kind; }
  get label() { return this.#fields.label; }
  get language() { return this.#fields.language; }
  get inBandMetadataTrackDispatchType() { return this.#fields.dispatchType || ''; }
  get mode() { return this.#mode; }
  set mode(mode) {
    if ((mode === 'disabled' || mode === 'hidden' || mode === 'showing') && mode !== this.#mode) {
      this.#mode = mode;
      this.#changed(this);
    }
  }
  get cues() { return this.#mode === 'disabled' ? null : cueList(this.#cues); }
  get activeCues() { return this.#mode === 'disabled' ? null : cueList(this.#active); }
  addCue(cue) {
    this.#drop(cue);
    const cues = this.#cues;
    let at = cues.length;
    while (at > 0 && cues[at - 1].startTime > cue.startTime) {
      cues[at] = cues[at - 1];
      --at;
    }
    cues[at] = cue;
  }
  removeCue(cue) {
    if (!this.#drop(cue)) {
      throw shared.domError('NotFoundError');
    }
  }
  #drop(cue) {
    const kept = [];
    for (let i = 0; i < this.#cues.length; ++i) {
      if (this.#cues[i] !== cue) {
        kept[kept.length] = this.#cues[i];
      }
    }
    const wasThere = kept.length !== this.#cues.length;
    this.#cues = kept;
    return wasThere;
  }

  static {
    update = (track, time) => {
      if (track.#mode === 'disabled') {
        return;
      }
      const active = [];
      let isChanged = false;
      for (let i = 0; i < track.#cues.length; ++i) {
        const cue = track.#cues[i];
        if (cue.startTime <= time && time < cue.endTime) {
          isChanged = isChanged || track.#active[active.length] !== cue;
          active[active.length] = cue;
        }
      }
      if (isChanged || active.length !== track.#active.length) {
        track.#active = active;
        shared.fireLater(track, 'cuechange');
      }
    };
  }
}
shared.defineHandlers(TextTrack.prototype, ['cuechange']);
shared.updateCues = (list, time) => {
  const all = items(list);
  for (let i = 0; i < all.length; ++i) {
    update(all[i], time);
  }
};

shared.tracks = {
  __proto__: null, AudioTrack, VideoTrack, TextTrack, AudioTrackList, VideoTrackList, TextTrackList,
};
for (const name in shared.tracks) {
  shared.nameClass(shared.tracks[name], name);
}
shared.nameClass(TextTrackCueList, 'TextTrackCueList');
})
