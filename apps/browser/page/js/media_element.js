// HTML media elements. The engine's own media is off, so that <video> and <audio> are unknown
// elements to it: accessors on HTMLUnknownElement.prototype make media elements of them.
//
// Behind an element is a Media object, which holds the algorithms of the standard: attributes,
// network and ready state, the play promise, seeking, events, text tracks. Where the media comes
// from is a source, an object with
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
//   tracks(kind)       [{ index, selected, kind, language, label, ... }]
//
// and `media` offers to it
//
//   metadata(duration, width, height)  duration in seconds, NaN or Infinity too; ready state 1
//   ready(state)       the ready state at the present position, 1 to 4
//   durationChanged(seconds), resized(width, height), progress(), seeked(), ended()
//   playing(moves)     whether the position moves now
//   tracksChanged(kind), cue(code, index, text)
//   failed(code, message)   codes of MediaError
//   seekTo(seconds)    the source moves the position, as at an append that leaves it outside
//   paused, seeking, currentTime, readyState, element
//
// shared.mediaSources is a list of functions (url or object) -> source or null, asked in order when
// an element selects its resource; media_source.js adds its own for object URLs of a MediaSource.
(function (native, shared) {
'use strict';
shared.mediaSources = [];
})
