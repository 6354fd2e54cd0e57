// What a page sees of media elements: attributes and operations, constructors, constants.
(function (native, shared) {
'use strict';
const {
  descriptor, defineProperty, getAttribute, setAttribute, removeAttribute, hasAttribute,
  toggleAttribute, localName, createElement, Promise, Symbol, String, Number, TypeError, Math,
  MutationObserver, isFinite, uncurry,
} = shared.intrinsics;
const { mediaOf, resolve, domError, TimeRanges, MediaError } = shared;
const prototype = HTMLUnknownElement.prototype;
const document = window.document;

// An accessor for media elements; other unknown elements keep what the engine has.
function property(name, get, set) {
  const original = descriptor(HTMLElement.prototype, name) || descriptor(Element.prototype, name);
  defineProperty(prototype, name, {
    configurable: true,
    enumerable: true,
    get() {
      const media = mediaOf(this);
      if (media) {
        return get(media, this);
      }
      return original && original.get ? shared.intrinsics.apply(original.get, this, []) : undefined;
    },
    set(value) {
      const media = mediaOf(this);
      if (!media && original && original.set) {
        shared.intrinsics.apply(original.set, this, [value]);
      } else if (!media) {
        defineProperty(this, name, { value, writable: true, configurable: true, enumerable: true });
      } else if (set) {
        set(media, value, this);
      }
    },
  });
}

function method(name, call) {
  const value = {
    [name](...args) {
      const media = mediaOf(this);
      if (!media) {
        throw new TypeError(`${name} is no operation of this element`);
      }
      return call(media, ...args);
    },
  }[name];
  // Pages replace operations of single elements.
  property(name, () => value, (media, replacement, element) => {
    defineProperty(element, name, {
      value: replacement, writable: true, configurable: true, enumerable: true,
    });
  });
}

function number(value) {
  const result = Number(value);
  if (!isFinite(result)) {
    throw new TypeError('a finite number is expected');
  }
  return result;
}

// --- Attributes of markup ---

const flags = {
  __proto__: null,
  autoplay: 'autoplay', loop: 'loop', controls: 'controls', playsInline: 'playsinline',
  defaultMuted: 'muted',
};
for (const name in flags) {
  const attribute = flags[name];
  property(name, (media, element) => hasAttribute(element, attribute),
    (media, value, element) => { toggleAttribute(element, attribute, !!value); });
}
for (const name of ['preload', 'poster']) {
  const missing = name === 'preload' ? 'auto' : '';
  property(name, (media, element) => getAttribute(element, name) || missing,
    (media, value, element) => { setAttribute(element, name, value); });
}
property('crossOrigin', (media, element) => getAttribute(element, 'crossorigin'),
  (media, value, element) => {
    if (value === null) {
      removeAttribute(element, 'crossorigin');
    } else {
      setAttribute(element, 'crossorigin', value);
    }
  });
for (const name of ['width', 'height']) {
  property(name, (media, element) => Number.parseInt(getAttribute(element, name), 10) || 0,
    (media, value, element) => { setAttribute(element, name, value); });
}

// --- Resource ---

property('src', (media, element) => {
  const url = getAttribute(element, 'src');
  return url === null ? '' : url === '' ? '' : resolve(url);
}, (media, value, element) => {
  setAttribute(element, 'src', value);
  media.object = null;
  media.load(null);
});
property('srcObject', (media) => media.object || null, (media, value) => {
  if (value !== null && typeof value !== 'object') {
    throw new TypeError('no media provider');
  }
  media.object = value;
  media.load(value);
});
property('currentSrc', (media) => {
  return typeof media.resource === 'string' ? resolve(media.resource) : '';
});
method('load', (media) => { media.load(media.object || null); });
method('canPlayType', (media, type) => shared.canPlayType(`${type}`));

// --- State ---

property('networkState', (media) => media.network);
property('readyState', (media) => media.ready);
property('error', (media) => media.error);
property('seeking', (media) => media.seeking);
property('paused', (media) => media.paused);
property('ended', (media) => media.hasEnded);
property('duration', (media) => (media.ready >= 1 ? media.duration : NaN));
property('currentTime', (media) => media.currentTime, (media, value) => {
  media.currentTime = number(value);
});
property('videoWidth', (media) => (media.ready >= 1 ? media.width : 0));
property('videoHeight', (media) => (media.ready >= 1 ? media.height : 0));
property('buffered', (media) => new TimeRanges(media.source ? media.source.buffered : []));
property('seekable', (media) => new TimeRanges(media.source ? media.source.seekable : []));
property('played', (media) => {
  media.notePlayed();
  return new TimeRanges(media.played);
});
method('play', (media) => media.play());
method('pause', (media) => { media.pause(); });
method('fastSeek', (media, time) => { media.currentTime = number(time); });
method('getStartDate', () => new Date(NaN));

// --- Rate and sound ---

property('playbackRate', (media) => media.rate, (media, value) => {
  media.setRate(number(value));
});
property('defaultPlaybackRate', (media) => media.defaultRate, (media, value) => {
  const rate = number(value);
  if (rate !== media.defaultRate) {
    media.defaultRate = rate;
    media.fire('ratechange');
  }
});
property('preservesPitch', (media) => media.preservesPitch !== false, (media, value) => {
  media.preservesPitch = !!value;
});
property('disableRemotePlayback', () => true, () => {});
property('volume', (media) => media.volume, (media, value) => {
  const volume = number(value);
  if (volume < 0 || volume > 1) {
    throw domError('IndexSizeError');
  }
  if (volume !== media.volume) {
    media.volume = volume;
    media.applyVolume();
    media.fire('volumechange');
  }
});
property('muted', (media) => media.muted, (media, value) => {
  if (!!value !== media.muted) {
    media.muted = !!value;
    media.applyVolume();
    media.fire('volumechange');
  }
});

// --- Tracks and the rest ---

property('audioTracks', (media) => media.audioTracks);
property('videoTracks', (media) => media.videoTracks);
property('textTracks', (media) => media.textTracks);
method('addTextTrack', (media, kind, label, language) => {
  const kinds = ['subtitles', 'captions', 'descriptions', 'chapters', 'metadata'];
  let isKnown = false;
  for (let i = 0; i < kinds.length; ++i) {
    isKnown = isKnown || kinds[i] === kind;
  }
  if (!isKnown) {
    throw new TypeError('no kind of text track');
  }
  const text = (value) => (value === undefined ? '' : `${value}`);
  const fields = { kind, label: text(label), language: text(language) };
  const track = new shared.tracks.TextTrack(fields, 'hidden', () => {
    shared.fireLater(media.textTracks, 'change');
  });
  shared.addTrack(media.textTracks, track);
  return track;
});
property('mediaKeys', () => null);
method('setMediaKeys', (media, keys) => {
  return keys === null ? Promise.resolve() : Promise.reject(domError('NotSupportedError'));
});
const clock = performance.now.bind(performance);
class VideoPlaybackQuality {
  constructor(statistics) {
    this.creationTime = clock();
    this.totalVideoFrames = statistics.total;
    this.droppedVideoFrames = statistics.dropped;
    this.corruptedVideoFrames = 0;
    this.totalFrameDelay = 0;
  }
}
method('getVideoPlaybackQuality', (media) => {
  const statistics = media.source && media.source.statistics;
  return new VideoPlaybackQuality(statistics || { total: 0, dropped: 0 });
});

// --- Constructors ---

const constants = {
  NETWORK_EMPTY: 0, NETWORK_IDLE: 1, NETWORK_LOADING: 2, NETWORK_NO_SOURCE: 3,
  HAVE_NOTHING: 0, HAVE_METADATA: 1, HAVE_CURRENT_DATA: 2, HAVE_FUTURE_DATA: 3, HAVE_ENOUGH_DATA: 4,
};
for (const name in constants) {
  const value = constants[name];
  property(name, () => value);
}

// Elements are of the engine's class for unknown ones: `instanceof` looks at their names.
function elementClass(name, tags) {
  const constructor = { [name]: function () { throw new TypeError('Illegal constructor'); } }[name];
  constructor.prototype = prototype;
  defineProperty(constructor, Symbol.hasInstance, {
    value: (object) => {
      try {
        const tag = localName(object);
        return tag === tags[0] || tag === tags[1];
      } catch (error) {
        return false;
      }
    },
  });
  for (const constant in constants) {
    defineProperty(constructor, constant, { value: constants[constant], enumerable: true });
  }
  defineProperty(window, name, { value: constructor, writable: true, configurable: true });
}
elementClass('HTMLMediaElement', ['video', 'audio']);
elementClass('HTMLVideoElement', ['video']);
elementClass('HTMLAudioElement', ['audio']);

function Audio(url) {
  const element = createElement(document, 'audio');
  setAttribute(element, 'preload', 'auto');
  if (url !== undefined) {
    element.src = url;
  }
  return element;
}
Audio.prototype = prototype;
defineProperty(window, 'Audio', { value: Audio, writable: true, configurable: true });

const errors = {
  MEDIA_ERR_ABORTED: 1, MEDIA_ERR_NETWORK: 2, MEDIA_ERR_DECODE: 3, MEDIA_ERR_SRC_NOT_SUPPORTED: 4,
};
for (const name in errors) {
  for (const holder of [MediaError, MediaError.prototype]) {
    defineProperty(holder, name, { value: errors[name], enumerable: true });
  }
}
shared.nameClass(MediaError, 'MediaError');
shared.nameClass(TimeRanges, 'TimeRanges');
shared.nameClass(VideoPlaybackQuality, 'VideoPlaybackQuality');

// --- Elements in markup, and attributes that change ---

// An element that names a resource begins to load it.
function begin(element) {
  const media = mediaOf(element);
  if (media && media.network === 0 && media.hasResource()) {
    media.load(null);
  } else if (media && media.awaitsSource) {
    media.tryNextSource();
  }
}
shared.mediaMade = (media) => {
  if (media.hasResource()) {
    media.load(null);
  }
};

const find = uncurry(Element.prototype.querySelectorAll);
function look(node) {
  if (!(node instanceof Element)) {
    return;
  }
  const name = localName(node);
  if (name === 'source' && node.parentNode) {
    begin(node.parentNode);
  } else if (name === 'video' || name === 'audio') {
    begin(node);
  }
  const inner = find(node, 'video,audio');
  for (let i = 0; i < inner.length; ++i) {
    begin(inner[i]);
  }
}

new MutationObserver((records) => {
  for (let i = 0; i < records.length; ++i) {
    const { type, target, addedNodes } = records[i];
    for (let j = 0; j < addedNodes.length; ++j) {
      look(addedNodes[j]);
    }
    const media = type === 'attributes' ? mediaOf(target) : null;
    const url = media ? getAttribute(target, 'src') : null;
    if (url !== null && url !== media.attributeSeen) {
      media.object = null;
      media.load(null);
    }
  }
}).observe(document, {
  childList: true, subtree: true, attributes: true, attributeFilter: ['src'],
});
})
