// Components of media, that is its tracks, as pages see them: OIPF DAE volume 5, 7.16.5.
(function (native, shared) {
'use strict';
const { weakGet, weakSet, WeakMap, Number, Math: { round } } = shared.intrinsics;
const { notify, fire } = shared;

const VIDEO = 0, AUDIO = 1, SUBTITLE = 2;

// Constructors by default iterate over their arguments, which pages may break.
class AVComponent {}
class AVVideoComponent extends AVComponent { constructor() { super(); } }
class AVAudioComponent extends AVComponent { constructor() { super(); } }
class AVSubtitleComponent extends AVComponent { constructor() { super(); } }
const CLASSES = [AVVideoComponent, AVAudioComponent, AVSubtitleComponent];
const indexes = new WeakMap();  // component -> index of its track

function component(type, track) {
  const made = new CLASSES[type]();
  made.componentTag = undefined;  // of broadcast streams only
  made.pid = undefined;
  made.type = type;
  made.encoding = track.encoding || undefined;
  made.encrypted = track.encrypted;
  if (type === VIDEO) {
    made.aspectRatio = track.height ? round(track.width / track.height * 100) / 100 : undefined;
  } else {
    made.language = track.language;
  }
  if (type === AUDIO) {
    made.audioDescription = track.audioDescription;
    made.audioChannels = track.channels;
  } else if (type === SUBTITLE) {
    made.hearingImpaired = track.hearingImpaired;
    made.label = track.label;
  }
  weakSet(indexes, made, track.index);
  return made;
}

// What a page names: a component of an object, or a kind, then without an index.
function trackOf(what) {
  const index = typeof what === 'object' && what !== null ? weakGet(indexes, what) : undefined;
  return { __proto__: null, type: index === undefined ? Number(what) : what.type, index };
}

// Reports a change of 'Component' or 'SelectedComponent'. Pages listen to either form of the name.
function notifyChange(element, what, componentType) {
  notify(element, `${what}Changed`, [componentType], `${what}Change`, { componentType });
  fire(element, `${what}Changed`, { componentType });
}

shared.components = {
  __proto__: null,
  AVComponent, AVVideoComponent, AVAudioComponent, AVSubtitleComponent,
  classes: CLASSES, make: component, trackOf, notifyChange,
};
})
