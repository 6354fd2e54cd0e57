// The A/V control object: OIPF DAE volume 5, 7.14, and CEA-2014, 5.7. Its states are kept natively
// (av_control.h); here are its properties, events and place.
(function (native, shared) {
'use strict';
const { getAttribute, setAttribute, removeAttribute, children, localName, parseJson, toJson,
  uncurry, Number, Math: { round } } = shared.intrinsics;
const { notify, plane, components } = shared;
const styleOf = shared.intrinsics.getter(HTMLElement.prototype, 'style');
const parseInt = window.parseInt;

const STOPPED = 0, PLAYING = 1, PAUSED = 2, CONNECTING = 3, BUFFERING = 4, FINISHED = 5, ERROR = 6;
const VIDEO = 0, AUDIO = 1, SUBTITLE = 2;
const SPEEDS = [-4, -2, -1, 0.25, 0.5, 1, 2, 4, 8];
const DRM_SYSTEM = 'urn:dvb:casystemid:19219';

const TYPES = new RegExp('^(video/(mp4|mpeg|mpeg4|mp2t|webm|quicktime|x-matroska|3gpp)|' +
  'audio/[\\w.+-]+|' +
  'application/(dash\\+xml|vnd\\.apple\\.mpegurl|x-mpegurl|vnd\\.ms-sstr\\+xml|mp4))$');
const test = uncurry(RegExp.prototype.test);
const deref = uncurry(shared.intrinsics.WeakRef.prototype.deref);
const slice = uncurry(String.prototype.slice);
const indexOf = uncurry(String.prototype.indexOf);
const split = uncurry(String.prototype.split);
const match = uncurry(String.prototype.match);

// ---- <param> children ----
// "srclang:eng src: http://..." names a subtitle file; several are separated by commas.
function subtitleFiles(text) {
  const files = [];
  const parts = split(text, /,\s*(?=srclang\s*:)/i);
  for (let i = 0; i < parts.length; ++i) {
    const found = match(parts[i], /srclang\s*:\s*(\S+)\s+src\s*:\s*(\S+)/i);
    if (found) {
      files[files.length] = { url: shared.resolve(found[2]), language: found[1], label: found[1] };
    }
  }
  return files;
}

function readParams(element) {
  let loop = 1;
  let files = [];
  const all = children(element);
  for (let i = 0; i < all.length; ++i) {
    if (localName(all[i]) !== 'param') {
      continue;
    }
    const value = getAttribute(all[i], 'value') || '';
    switch (getAttribute(all[i], 'name')) {
      case 'loop':
        loop = value === 'infinite' ? 0 : parseInt(value, 10) || 1;
        break;
      case 'subtitles':
        files = subtitleFiles(value);
        break;
    }
  }
  return { loop: loop < 0 ? 1 : loop, files: toJson(files) };
}

// ---- the object behind an element ----
const active = { __proto__: null };  // objects with a player, by id
class AvObject {
  constructor(element) {
    this.element = element;
    this.id = native.avCreate();
    this.attribute = null;  // the data attribute when it was last looked at
    this.volume = 100;
    this.muted = false;
    this.fullScreen = false;
    this.loaded = false;
    this.shown = false;
    this.known = '';  // the components that the page knows of
    this.wasInDocument = false;
    this.persist = false;
    this.protection = '';
    // The list of handlers must not keep the element.
    const weak = new shared.intrinsics.WeakRef(this);
    shared.on(this.id, (name, a, b, text) => {
      const object = deref(weak);
      if (object) {
        object.onNative(name, a, b, text);
      }
    });
    shared.releaseWith(element, this.id);
    this.readAttribute();
  }

  end() {
    plane.present(this.element, false);
    this.untrack();
    shared.off(this.id);
    native.release(this.id);
  }

  readAttribute() {
    const now = getAttribute(this.element, 'data');
    if (now !== this.attribute) {
      this.attribute = now;
      this.setData(now === null ? '' : now);
    }
  }
  setData(value) {
    this.data = value === null || value === undefined ? '' : `${value}`;
    this.loaded = false;
    this.address = this.data === '' ? '' : shared.resolve(this.data);
    native.avSetUrl(this.id, this.address);
  }

  get state() { return native.avState(this.id); }
  get playing() {
    const state = this.state;
    return state !== STOPPED && state !== ERROR;
  }

  play(speed) {
    this.readAttribute();
    const factor = speed === undefined ? 1 : Number(speed);
    const { loop, files } = readParams(this.element);
    native.avSetOptions(this.id, loop, files);
    this.place();
    const accepted = native.avPlay(this.id, factor);
    if (accepted) {
      this.track();
    }
    return accepted;
  }

  // An element that plays is kept with its object, in its document or not.
  track() {
    active[this.id] = this;
    plane.track(this.element, (x, y, width, height, inDocument) => {
      native.avSetWindow(this.id, x, y, width, height);
      this.present();
      if (this.wasInDocument && !inDocument && !this.persist) {
        this.stop();  // taken out of the document
      }
      this.wasInDocument = inDocument;
      this.readAttribute();
    });
  }
  untrack() {
    delete active[this.id];
    plane.untrack(this.element);
  }
  place() {
    const { x, y, width, height } = plane.placeOf(this.element);
    native.avSetWindow(this.id, x, y, width, height);
  }

  stop() {
    this.loaded = false;
    return native.avStop(this.id);
  }

  setVolume(volume) {
    const percent = Number(volume);
    if (!(percent >= 0 && percent <= 100)) {
      return false;
    }
    this.volume = round(percent);
    native.avSetVolume(this.id, this.volume, this.muted);
    return true;
  }

  onNative(name, a, b, text) {
    switch (name) {
      case 'state':
        this.onState(a, b < 0 ? undefined : b);
        break;
      case 'speed':
        notify(this.element, 'PlaySpeedChanged', [a], 'PlaySpeedChanged', { speed: a });
        break;
      case 'position':
        notify(this.element, 'PlayPositionChanged', [a], 'PlayPositionChanged', { position: a });
        break;
      case 'component':
        components.notifyChange(this.element, 'SelectedComponent', a);
        break;
      case 'components':
        this.onComponents(a < 0 ? null : a);
        break;
      case 'loaded':
        this.loaded = true;
        this.known = this.describeComponents();
        notify(this.element, 'ReadyToPlay', [], 'ReadyToPlay', {});
        break;
      case 'firstFrame':
        this.updatePlane();
        break;
      case 'noRights':
        this.onNoRights(a, text);
        break;
    }
  }

  // The player reports a selection, too; the page a change of what there is.
  onComponents(type) {
    const now = this.describeComponents();
    if (this.loaded && now !== this.known) {
      this.known = now;
      components.notifyChange(this.element, 'Component', type);
    }
  }
  describeComponents() {
    let text = '';
    for (let type = VIDEO; type <= SUBTITLE; ++type) {
      const tracks = parseJson(native.avComponents(this.id, type));
      for (let i = 0; i < tracks.length; ++i) {
        const { index, encoding, language, label } = tracks[i];
        text += `${type} ${index} ${encoding} ${language} ${label}\n`;
      }
    }
    return text;
  }

  onNoRights(errorState, text) {
    const at = indexOf(text, ' ');
    const contentID = slice(text, 0, at);
    const rightsIssuerURL = slice(text, at + 1);
    notify(this.element, 'DRMRightsError', [errorState, contentID, DRM_SYSTEM, rightsIssuerURL],
      'DRMRightsError', { errorState, contentID, DRMSystemID: DRM_SYSTEM, rightsIssuerURL });
  }

  onState(state, error) {
    this.updatePlane();
    if (!this.playing || state === CONNECTING) {
      this.loaded = false;
    }
    notify(this.element, 'PlayStateChange', [state, error], 'PlayStateChange', { state, error });
    const now = this.state;
    if (now === STOPPED || now === ERROR) {
      this.untrack();
    }
  }

  // An element is a hole to the plane while there is a picture of its own on it.
  updatePlane() {
    const state = this.state;
    const shown = state === PLAYING || state === PAUSED || state === FINISHED ||
      (state === BUFFERING && this.loaded);
    this.shown = shown;
    this.present();
  }
  present() { plane.present(this.element, this.shown && !native.showsTuner()); }

  components(type, activeOnly) {
    const wanted = type === undefined || type === null ? [VIDEO, AUDIO, SUBTITLE] : [Number(type)];
    const found = [];
    for (let i = 0; i < wanted.length; ++i) {
      if (!components.classes[wanted[i]]) {
        continue;
      }
      const tracks = parseJson(native.avComponents(this.id, wanted[i]));
      for (let k = 0; k < tracks.length; ++k) {
        if (!activeOnly || tracks[k].selected) {
          found[found.length] = components.make(wanted[i], tracks[k]);
        }
      }
    }
    return shared.collection(found.length, (i) => found[i]);
  }

  select(what, operation, whole) {
    const { type, index } = components.trackOf(what);
    if (components.classes[type]) {
      operation(this.id, type, index === undefined ? whole : index);
    }
  }

  setFullScreen(on) {
    if (!!on === this.fullScreen) {
      return;
    }
    this.fullScreen = !!on;
    if (this.fullScreen) {
      setAttribute(this.element, 'vexa-fullscreen', '');
    } else {
      removeAttribute(this.element, 'vexa-fullscreen');
    }
    this.place();
    shared.defer(() => notify(this.element, 'FullScreenChange', [], 'FullScreenChange', {}));
  }

  size(side) {
    const box = shared.intrinsics.boundingRect(this.element);
    return round(box[side]);
  }
  setSize(side, value) {
    if (!this.fullScreen) {
      const isNumber = test(/^\s*\d+(\.\d+)?\s*$/, `${value}`);
      styleOf(this.element)[side] = isNumber ? `${value}px` : `${value}`;
    }
  }
}

const read = (name) => ({ get() { return this[name]; } });
const constant = (value) => ({ get() { return value; } });

// Members that A/V objects and the broadcast object have alike.
shared.visualMembers = {
  width: { get() { return this.size('width'); }, set(value) { this.setSize('width', value); } },
  height: { get() { return this.size('height'); }, set(value) { this.setSize('height', value); } },
  fullScreen: read('fullScreen'),
  setFullScreen: { call(on) { this.setFullScreen(on); } },
  setVolume: { call(volume) { return this.setVolume(volume); } },
  getVolume: { call() { return this.volume; } },
  COMPONENT_TYPE_VIDEO: constant(VIDEO),
  COMPONENT_TYPE_AUDIO: constant(AUDIO),
  COMPONENT_TYPE_SUBTITLE: constant(SUBTITLE),
  getComponents: { call(type) { return this.components(type, false); } },
  getCurrentActiveComponents: { call(type) { return this.components(type, true); } },
};
shared.VisualObject = AvObject;

shared.defineKind({
  name: 'av',
  matches: (type) => test(TYPES, type),
  make: (element) => new AvObject(element),
  handlers: [
    'PlayStateChange', 'PlaySpeedChanged', 'PlayPositionChanged', 'ReadyToPlay', 'FullScreenChange',
    'ComponentChanged', 'SelectedComponentChanged', 'DRMRightsError', 'ParentalRatingChange',
    'ParentalRatingError',
  ],
  members: {
    ...shared.visualMembers,
    data: {
      get() {
        this.readAttribute();
        const now = native.avUrl(this.id);
        return now === this.address ? this.data : now;
      },
      set(value) {
        this.readAttribute();
        this.setData(value);
        // As for other elements, copies and the markup show it.
        this.attribute = this.data;
        setAttribute(this.element, 'data', this.data);
      },
    },
    play: { call(speed) { return this.play(speed); } },
    stop: { call() { return this.stop(); } },
    next: { call() { return false; } },  // there are no playlists
    previous: { call() { return false; } },
    seek: { call(position) { return native.avSeek(this.id, Number(position)); } },
    queue: {
      call(url) {
        if (url === null || url === undefined) {
          native.avClearQueue(this.id);
          return true;
        }
        const accepted = native.avQueue(this.id, shared.resolve(`${url}`));
        if (accepted) {
          this.track();
        }
        return accepted;
      },
    },
    playState: read('state'),
    readyToPlay: read('loaded'),
    error: { get() { return native.avError(this.id); } },
    speed: { get() { return native.avSpeed(this.id); } },
    playPosition: { get() { return native.avPosition(this.id); } },
    playTime: { get() { return native.avDuration(this.id); } },
    playSpeeds: { get() { return shared.collection(SPEEDS.length, (i) => SPEEDS[i]); } },
    persist: { get() { return this.persist; }, set(value) { this.persist = !!value; } },
    setMute: {
      call(muted) {
        this.muted = !!muted;
        native.avSetVolume(this.id, this.volume, this.muted);
      },
    },
    getMute: { call() { return this.muted; } },
    selectComponent: { call(what) { this.select(what, native.avSelect, 0); } },
    unselectComponent: { call(what) { this.select(what, native.avUnselect, -1); } },
  },
});
})
