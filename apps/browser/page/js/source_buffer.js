// SourceBuffer of Media Source Extensions. What is appended is parsed and kept by native functions;
// here are the algorithms that a page sees: updates, order of events, errors, tracks.
(function (native, shared) {
'use strict';
const {
  TypeError, EventTarget, Uint8Array, ArrayBuffer, Number, isFinite, parseJson,
} = shared.intrinsics;
const { domError, fireLater, queueTask, TimeRanges, list: { List, items, sync, remove } } = shared;
const isView = ArrayBuffer.isView;
const isNaN = Number.isNaN;

// The inside of a SourceBuffer: its `owner` is that of the MediaSource, null when it was removed.
let ofBuffer;
const makeBuffer = {};  // only who has it makes one

class SourceBufferList extends List {}
shared.defineHandlers(SourceBufferList.prototype, ['addsourcebuffer', 'removesourcebuffer']);

// --- SourceBuffer ---

class SourceBuffer extends EventTarget {
  #state;
  constructor(key, state) {
    super();
    if (key !== makeBuffer) {
      throw new TypeError('Illegal constructor');
    }
    this.#state = state;
    state.self = this;
  }
  static { ofBuffer = (buffer) => buffer.#state; }

  get updating() { return this.#state.updating; }
  get mode() { return this.#state.mode; }
  set mode(mode) {
    const state = this.#state;
    if (mode !== 'segments' && mode !== 'sequence') {
      return;
    }
    demandIdle(state);
    if (state.isUntimed && mode === 'segments') {
      throw new TypeError('a stream without times is a sequence');
    }
    state.owner.reopen();
    demandOutside(state);
    state.mode = mode;
    native.mseSetMode(state.owner.id, state.id, mode === 'sequence');
  }

  get buffered() {
    demandPresent(this.#state);
    return new TimeRanges(this.#state.now.buffered);
  }

  get timestampOffset() { return this.#state.offset; }
  set timestampOffset(value) {
    const offset = finite(value);
    const state = this.#state;
    demandIdle(state);
    state.owner.reopen();
    demandOutside(state);
    state.offset = offset;
    native.mseSetOffset(state.owner.id, state.id, offset);
  }

  get appendWindowStart() { return this.#state.windowStart; }
  set appendWindowStart(value) {
    const start = finite(value);
    const state = this.#state;
    demandIdle(state);
    if (start < 0 || start >= state.windowEnd) {
      throw new TypeError('the append window begins before its end, and not before 0');
    }
    setWindow(state, start, state.windowEnd);
  }
  get appendWindowEnd() { return this.#state.windowEnd; }
  set appendWindowEnd(value) {
    const end = Number(value);
    const state = this.#state;
    demandIdle(state);
    if (isNaN(end) || end <= state.windowStart) {
      throw new TypeError('the append window ends after its start');
    }
    setWindow(state, state.windowStart, end);
  }

  get audioTracks() { return this.#state.audioTracks; }
  get videoTracks() { return this.#state.videoTracks; }
  get textTracks() { return this.#state.textTracks; }

  appendBuffer(data) {
    const state = this.#state;
    const bytes = copyOf(data);
    prepare(state);
    const { id, media } = state.owner;
    if (!native.mseMakeRoom(id, state.id, bytes.length, media.currentTime)) {
      refresh(state);
      throw domError('QuotaExceededError', 'the SourceBuffer is full');
    }
    begin(state, () => { append(state, bytes); });
  }

  abort() {
    const state = this.#state;
    demandPresent(state);
    if (state.owner.readyState !== 'open' || state.removing) {
      throw domError('InvalidStateError');
    }
    cancel(state);
    native.mseReset(state.owner.id, state.id);
    refresh(state);
    setWindow(state, 0, Infinity);
  }

  remove(start, end) {
    const state = this.#state;
    const from = finite(start);
    const to = Number(end);
    demandIdle(state);
    const { duration } = state.owner;
    if (isNaN(duration) || from < 0 || from > duration || isNaN(to) || to <= from) {
      throw new TypeError('no range to remove');
    }
    state.owner.reopen();
    state.removing = true;
    begin(state, () => {
      native.mseRemove(state.owner.id, state.id, from, to);
      state.removing = false;
      finish(state);
    });
  }

  changeType(type) {
    const state = this.#state;
    const name = `${type}`;
    if (name === '') {
      throw new TypeError('a type is missing');
    }
    demandIdle(state);
    const parsed = shared.parseMediaType(name);
    if (!parsed) {
      throw domError('NotSupportedError');
    }
    state.owner.reopen();
    native.mseChangeType(
      state.owner.id, state.id, parsed.container, parsed.hasVideo, parsed.hasAudio);
    setUntimed(state, parsed.isUntimed);
  }
}
shared.defineHandlers(SourceBuffer.prototype,
  ['updatestart', 'update', 'updateend', 'error', 'abort']);

function finite(value) {
  const number = Number(value);
  if (!isFinite(number)) {
    throw new TypeError('a finite number is expected');
  }
  return number;
}

// The page may change what it gave before it is looked at.
function copyOf(data) {
  const isBuffer = data instanceof ArrayBuffer;
  if (!isBuffer && !isView(data)) {
    throw new TypeError('a buffer is expected');
  }
  if (data.byteLength === 0) {
    return new Uint8Array(0);
  }
  const bytes = isBuffer ? new Uint8Array(data)
    : new Uint8Array(data.buffer, data.byteOffset, data.byteLength);
  return new Uint8Array(bytes);
}

function demandPresent(state) {
  if (!state.owner) {
    throw domError('InvalidStateError', 'the SourceBuffer was removed');
  }
}

function demandIdle(state) {
  demandPresent(state);
  if (state.updating) {
    throw domError('InvalidStateError', 'the SourceBuffer is updating');
  }
}

function demandOutside(state) {
  if (native.mseIsParsing(state.owner.id, state.id)) {
    throw domError('InvalidStateError', 'in the middle of a media segment');
  }
}

function prepare(state) {
  demandIdle(state);
  if (state.owner.media.error) {
    throw domError('InvalidStateError', 'the media element has failed');
  }
  state.owner.reopen();
}

function setWindow(state, start, end) {
  state.windowStart = start;
  state.windowEnd = end;
  native.mseSetWindow(state.owner.id, state.id, start, end);
}

// What the native buffer holds now.
function refresh(state) {
  const { id, readyState } = state.owner;
  state.now = parseJson(native.mseState(id, state.id, readyState === 'ended'));
  state.offset = state.now.offset;
}

// Times of a stream without any are generated, in sequence mode.
function setUntimed(state, isUntimed) {
  state.isUntimed = isUntimed === true;
  if (state.isUntimed && state.mode !== 'sequence') {
    state.mode = 'sequence';
    native.mseSetMode(state.owner.id, state.id, true);
  }
}

// Begins an update; `run` is a task of its own, dropped when the update is cancelled.
function begin(state, run) {
  const update = {};
  state.updating = true;
  state.update = update;
  fireLater(state.self, 'updatestart');
  queueTask(() => {
    if (state.update === update) {
      run();
    }
  });
}

function finish(state, isBroken) {
  state.updating = false;
  state.update = null;
  if (state.owner) {
    refresh(state);
    state.owner.source.update(true);  // its events come before those of the update
  }
  fireLater(state.self, isBroken ? 'error' : 'update');
  fireLater(state.self, 'updateend');
}

function cancel(state) {
  if (state.updating) {
    state.updating = state.removing = false;
    state.update = null;
    fireLater(state.self, 'abort');
    fireLater(state.self, 'updateend');
  }
}

function append(state, bytes) {
  const { owner } = state;
  const outcome = native.mseAppend(owner.id, state.id, bytes);
  const isBroken = (outcome & 1) !== 0;
  if (isBroken) {
    native.mseReset(owner.id, state.id);
  }
  refresh(state);
  if ((outcome & 2) !== 0 && !isBroken) {
    receiveInit(state);
  }
  if (state.now.highestEnd > owner.duration) {
    owner.setDuration(state.now.highestEnd);
  }
  finish(state, isBroken);
  if (isBroken) {
    owner.end('decode');
  }
}

// The algorithm of a received initialization segment, as far as the page sees it.
function receiveInit(state) {
  const { owner } = state;
  const { now } = state;
  if (isNaN(owner.duration)) {
    owner.setDuration(now.duration > 0 ? now.duration : Infinity);
  }
  if (state.hasInit) {
    return;
  }
  state.hasInit = true;
  for (let i = 0; i < now.tracks.length; ++i) {
    addMediaTrack(state, now.tracks[i]);
  }
  activate(state);
}

function addMediaTrack(state, track) {
  const { media } = state.owner;
  const isAudio = track.kind === 1;
  const own = isAudio ? state.audioTracks : state.videoTracks;
  const all = isAudio ? media.audioTracks : media.videoTracks;
  const isOn = items(all).length === 0;
  const fields = {
    id: `${track.id}`, kind: isOn ? 'main' : '', label: '',
    language: track.language === 'und' ? '' : track.language, sourceBuffer: state.self,
  };
  const { AudioTrack, VideoTrack } = shared.tracks;
  const made = new (isAudio ? AudioTrack : VideoTrack)(fields, isOn, () => {
    fireLater(own, 'change');
    fireLater(all, 'change');
    if (state.owner) {
      activate(state);
    }
  });
  shared.addTrack(own, made);
  shared.addTrack(all, made);
}

function removeMediaTracks(state, media) {
  for (const [own, all] of [[state.audioTracks, media.audioTracks],
    [state.videoTracks, media.videoTracks]]) {
    const tracks = items(own);
    for (let i = tracks.length - 1; i >= 0; --i) {
      const track = tracks[i];
      shared.removeTrack(all, track);
      shared.removeTrack(own, track);
      if (track.enabled || track.selected) {
        fireLater(all, 'change');
      }
    }
  }
}

// A SourceBuffer with a track in use is active. Active ones stand in the order of all.
function activate(state) {
  const { owner, self } = state;
  let isActive = false;
  for (const own of [state.audioTracks, state.videoTracks]) {
    const all = items(own);
    for (let i = 0; i < all.length; ++i) {
      isActive = isActive || all[i].enabled === true || all[i].selected === true;
    }
  }
  isActive = isActive || state.now.tracks.length === 0;
  const { active } = owner;
  const wasActive = contains(active, self);
  if (isActive && !wasActive) {
    const before = items(active);
    const all = items(owner.buffers);
    const next = [];
    for (let i = 0; i < all.length; ++i) {
      if (all[i] === self || contains(active, all[i])) {
        next[next.length] = all[i];
      }
    }
    for (let i = 0; i < next.length; ++i) {
      before[i] = next[i];
    }
    sync(active);
    fireLater(active, 'addsourcebuffer');
  } else if (!isActive && wasActive) {
    remove(active, self);
    fireLater(active, 'removesourcebuffer');
  }
}

function contains(list, item) {
  const all = items(list);
  for (let i = 0; i < all.length; ++i) {
    if (all[i] === item) {
      return true;
    }
  }
  return false;
}

shared.mse = {
  __proto__: null,
  SourceBuffer, SourceBufferList, ofBuffer: (buffer) => ofBuffer(buffer), contains, cancel, refresh,
  removeMediaTracks, setUntimed,
  newBuffer: (state) => new SourceBuffer(makeBuffer, state),
};
shared.nameClass(SourceBuffer, 'SourceBuffer');
shared.nameClass(SourceBufferList, 'SourceBufferList');
})
