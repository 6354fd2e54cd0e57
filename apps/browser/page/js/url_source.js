// The source of a media element that plays a URL (see media_element.js): a player of the library
// for each load, whose states are understood natively (url_media.h).
(function (native, shared) {
'use strict';
const { parseJson, uncurry, Number, WeakRef } = shared.intrinsics;
const deref = uncurry(WeakRef.prototype.deref);
const split = uncurry(String.prototype.split);
const VTTCue = window.VTTCue;
const { TextTrack, AudioTrack, VideoTrack } = shared.tracks;

const AUDIO = 1, VIDEO = 0;
const TRACK_ADDED = 9, TRACK_REMOVED = 10, CUE_ADDED = 11;  // events of the player
const MILLISECONDS = 1000;

function ends(text) {
  const parts = text ? split(text, ' ') : [];
  const result = [];
  for (let i = 0; i < parts.length; ++i) {
    result[i] = Number(parts[i]);
  }
  return result;
}

class UrlSource {
  constructor(url) {
    this.url = url;
    this.id = 0;
    this.width = this.height = 0;
    this.textTracks = { __proto__: null };  // by the player's index
  }

  open(media) {
    this.media = media;
    this.id = native.urlCreate();
    // The list of handlers must not keep an element that the page has lost.
    const weak = new WeakRef(this);
    shared.on(this.id, (name, a, b, text) => {
      const source = deref(weak);
      if (source) {
        source.onNative(name, a, b, text);
      }
    });
    shared.releaseWith(media.element, this.id);
    native.urlOpen(this.id, this.url);
    if (!media.paused) {
      native.urlPlay(this.id);
    }
  }
  close() {
    for (const index in this.textTracks) {
      shared.removeTrack(this.media.textTracks, this.textTracks[index]);
    }
    shared.off(this.id);
    native.release(this.id);
  }

  play() { native.urlPlay(this.id); }
  pause() { native.urlPause(this.id); }
  seek(seconds) { native.urlSeek(this.id, seconds); }
  setRate(factor) { native.urlSetRate(this.id, factor); }
  setVolume(percent) { native.urlSetVolume(this.id, percent); }
  setWindow(x, y, width, height) { native.urlSetWindow(this.id, x, y, width, height); }
  get position() { return native.urlPosition(this.id) || 0; }
  get buffered() { return ends(native.urlBuffered(this.id)); }
  get seekable() { return ends(native.urlSeekable(this.id)); }

  onNative(name, a, b, text) {
    const { media } = this;
    switch (name) {
      case 'metadata':
        media.metadata(a, this.width, this.height);
        this.listTracks();
        break;
      case 'size':
        this.width = a;
        this.height = b;
        media.resized(a, b);
        break;
      case 'ready':
        media.setReady(a);
        break;
      case 'duration':
        media.durationChanged(a);
        break;
      case 'seeked':
        media.seeked();
        break;
      case 'ended':
        media.finished();
        break;
      case 'failed':
        media.failed(a, 'the media cannot be played');
        break;
      case 'cue':
        this.onCue(a, b, text);
        break;
    }
  }

  // The tracks of the media; the page switches them by the lists of the element.
  listTracks() {
    this.listKind(AUDIO, this.media.audioTracks, AudioTrack);
    this.listKind(VIDEO, this.media.videoTracks, VideoTrack);
  }
  listKind(kind, list, Track) {
    const tracks = parseJson(native.urlTracks(this.id, kind));
    for (let i = 0; i < tracks.length; ++i) {
      const { index, selected, language, audioDescription } = tracks[i];
      const fields = {
        id: `${index + 1}`, kind: audioDescription ? 'descriptions' : tracks[i].kind || 'main',
        label: tracks[i].encoding, language: language || '',
      };
      shared.addTrack(list, new Track(fields, selected, (track, on) => {
        native.urlSelect(this.id, kind, index, on);
        shared.fireLater(list, 'change');
      }));
    }
  }

  // Cue tracks of the stream, as the player describes them: JSON documents.
  onCue(code, index, text) {
    const { textTracks } = this.media;
    if (code === TRACK_REMOVED) {
      if (this.textTracks[index]) {
        shared.removeTrack(textTracks, this.textTracks[index]);
        delete this.textTracks[index];
      }
      return;
    }
    const document = parseJson(text);
    if (code === TRACK_ADDED) {
      const { id, kind, label, language, dispatchtype } = document;
      const track = new TextTrack({ id, kind, label, language, dispatchType: dispatchtype },
        document.mode || 'hidden', () => shared.fireLater(textTracks, 'change'));
      this.textTracks[document.index] = track;
      shared.addTrack(textTracks, track);
    } else if (code === CUE_ADDED && this.textTracks[document.index]) {
      const { start, end } = document;
      const cue = new VTTCue(start / MILLISECONDS, end / MILLISECONDS, document.cue);
      cue.id = document.id;
      this.textTracks[document.index].addCue(cue);
    }
  }
}

shared.mediaSources[shared.mediaSources.length] = (resource) =>
  typeof resource === 'string' ? new UrlSource(resource) : null;
})
