// Which types of media are played: MIME types with codecs, as MediaSource, canPlayType and media
// capabilities ask for them.
(function (native, shared) {
'use strict';
const { defineProperty, uncurry, Promise, TypeError } = shared.intrinsics;

const CONTAINER = /^\s*(audio|video)\/(mp4|webm|mpeg|aac)\s*(?:;(.*))?$/i;
const ISO_BMFF = 0, WEBM = 1, MPEG_AUDIO = 2, ADTS = 3;  // as native functions take them
const CODECS = /(?:^|;)\s*codecs\s*=\s*(?:"([^"]*)"|([^;"'\s]+))\s*(?:;|$)/i;
const MP4_VIDEO = /^(avc1|avc3|hvc1|hev1|vp09)(\.[\w.]+)?$/i;
const MP4_AUDIO = /^(mp4a\.40\.(0?2|0?5|29|34)|mp4a\.(66|67|68|69|6b|a5|a6)|mp3|ac-3|ec-3|opus)$/i;
const WEBM_VIDEO = /^(vp9(\.0)?|vp09(\.[\w.]+)?)$/i;
const WEBM_AUDIO = /^opus$/i;
const exec = uncurry(RegExp.prototype.exec);
const test = uncurry(RegExp.prototype.test);
const split = uncurry(String.prototype.split);
const trim = uncurry(String.prototype.trim);
const lower = uncurry(String.prototype.toLowerCase);

// { container, hasVideo, hasAudio, isUntimed }; null for a type that is not played, or that doesn't
// name its codecs although it must.
function parseType(type) {
  const match = exec(CONTAINER, type);
  if (!match) {
    return null;
  }
  const subtype = lower(match[2]);
  const isWebm = subtype === 'webm';
  const isAudio = lower(match[1]) === 'audio';
  const codecs = exec(CODECS, match[3] || '');
  if (subtype === 'mpeg' || subtype === 'aac') {
    const isNamed = codecs && (codecs[1] || codecs[2]) !== 'mp3';
    return !isAudio || isNamed ? null : {
      container: subtype === 'mpeg' ? MPEG_AUDIO : ADTS, hasVideo: false, hasAudio: true,
      isUntimed: true,
    };
  }
  if (!codecs) {
    const isWhole = !isWebm && trim(match[3] || '') === '';
    return isWhole ? { container: ISO_BMFF, hasVideo: !isAudio, hasAudio: true } : null;
  }
  const all = split(codecs[1] === undefined ? codecs[2] : codecs[1], ',');
  const parsed = { container: isWebm ? WEBM : ISO_BMFF, hasVideo: false, hasAudio: false };
  for (let i = 0; i < all.length; ++i) {
    const codec = trim(all[i]);
    if (test(isWebm ? WEBM_AUDIO : MP4_AUDIO, codec)) {
      parsed.hasAudio = true;
    } else if (!isAudio && test(isWebm ? WEBM_VIDEO : MP4_VIDEO, codec)) {
      parsed.hasVideo = true;
    } else {
      return null;
    }
  }
  return parsed;
}
shared.parseMediaType = parseType;

// Without codecs, of what a URL may lead to. HLS is left to scripts, which choose the streams
// better.
const WHOLE =
  /^(video\/(mp4|webm|mp2t|mpeg)|audio\/(mpeg|mp4|aac|webm)|application\/dash\+xml)$/i;
shared.canPlayType =
  (type) => (parseType(type) ? 'probably' : test(WHOLE, trim(type)) ? 'maybe' : '');

// Whether a <source> of this type, which may be absent, is worth a try.
shared.mayPlay = (type) => !type || shared.canPlayType(type) !== '' ||
  (!test(/codecs/i, type) && shared.isObjectType(type));

// No keys are at hand for what is appended.
const resolve = Promise.resolve.bind(Promise);
const reject = Promise.reject.bind(Promise);
function decodingInfo(configuration) {
  const { video, audio, keySystemConfiguration } = configuration || {};
  if (!video && !audio) {
    return reject(new TypeError('neither video nor audio'));
  }
  const isPlayed = (part) => !part || parseType(`${part.contentType}`) !== null;
  const supported = !keySystemConfiguration && isPlayed(video) && isPlayed(audio);
  return resolve({
    supported, smooth: supported, powerEfficient: supported, keySystemAccess: null, configuration,
  });
}
defineProperty(navigator, 'mediaCapabilities', { configurable: true, value: { decodingInfo } });
})
