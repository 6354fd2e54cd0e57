// A red-button application over the broadcast picture: it plays clips in an A/V object, switches
// sound and subtitles, plays protected media through the DRM agent, and pushes media of its own.
(function () {
'use strict';
var STATES = ['stopped', 'playing', 'paused', 'connecting', 'buffering', 'finished', 'error'];
var broadcast = document.getElementById('broadcast');
var stage = document.getElementById('stage');
var application = document.getElementById('manager').getOwnerApplication(document);
var player = null;  // the A/V object or media element on the stage
var chosen = 0;
var note = '';

function clip(url) {
  return function () {
    stage.innerHTML = '<object id="player" type="video/mp4">' +
      '<param name="subtitles" value="srclang:eng src:subtitles.vtt"/></object>';
    player = document.getElementById('player');
    player.onPlayStateChange = show;
    player.onDRMRightsError = function () { note = 'there is no licence'; show(); };
    player.data = url;
    player.play(1);
  };
}

function nextOf(type, mayBeNone) {
  return function () {
    if (!player || !player.getComponents) { return; }
    var all = player.getComponents(type);
    var now = player.getCurrentActiveComponents(type);
    var at = -1;
    for (var i = 0; i < all.length; ++i) {
      if (now.length && all[i].selected !== false && all[i].language === now[0].language &&
          all[i].label === now[0].label) { at = i; }
    }
    if (at + 1 < all.length) {
      player.selectComponent(all[at + 1]);
    } else if (mayBeNone) {
      player.unselectComponent(type);
    } else if (all.length) {
      player.selectComponent(all[0]);
    }
    setTimeout(show, 300);
  };
}

function protectedClip() {
  var agent = document.getElementById('drm');
  agent.onDRMMessageResult = function (id, text, code) {
    note = 'licence server set: result ' + code;
    clip('protected.mp4')();
  };
  agent.sendDRMMessage('application/vnd.ms-playready.initiator+xml',
    '<PlayReadyInitiator xmlns="http://schemas.microsoft.com/DRM/2007/03/protocols/">' +
    '<LicenseServerUriOverride><LA_URL>' + window.LICENCE_SERVER + '</LA_URL>' +
    '</LicenseServerUriOverride></PlayReadyInitiator>', 'urn:dvb:casystemid:19219');
}

function pushed() {
  stage.innerHTML = '';
  player = document.createElement('video');
  stage.appendChild(player);
  var source = new MediaSource();
  player.src = URL.createObjectURL(source);
  source.addEventListener('sourceopen', function () {
    var buffer = source.addSourceBuffer('video/mp4; codecs="avc1.64001f, mp4a.40.2"');
    fetch('fragments.mp4').then(function (answer) {
      return answer.arrayBuffer();
    }).then(function (bytes) {
      buffer.addEventListener('updateend', function () { source.endOfStream(); }, { once: true });
      buffer.appendBuffer(bytes);
    });
  }, { once: true });
  player.addEventListener('timeupdate', show);
  player.play();
}

function stop() {
  if (player && player.stop) {
    player.stop();
  } else if (player) {  // a media element gives its player back when it loses its source
    player.removeAttribute('src');
    player.load();
  }
  stage.innerHTML = '';
  player = null;
  note = '';
  show();
}

var items = [
  ['Clip', clip('clip.mp4')],
  ['Next sound', nextOf(1, false)],
  ['Next subtitles', nextOf(2, true)],
  ['Protected clip', protectedClip],
  ['Media Source', pushed],
  ['Stop', stop]
];

function describe() {
  if (!player) {
    return 'Broadcast: ' + (broadcast.currentChannel ? broadcast.currentChannel.name : 'none');
  }
  if (!player.getComponents) { return 'Media Source, ' + player.currentTime.toFixed(1) + ' s'; }
  var text = STATES[player.playState];
  if (player.playState === 6) { text += ' ' + player.error; }
  var sound = player.getCurrentActiveComponents(1);
  var subtitles = player.getCurrentActiveComponents(2);
  if (sound.length) { text += ', sound ' + sound[0].language; }
  if (subtitles.length) { text += ', subtitles ' + subtitles[0].language; }
  return text;
}

function show() {
  var list = '';
  for (var i = 0; i < items.length; ++i) {
    list += '<div' + (i === chosen ? ' class="chosen"' : '') + '>' + items[i][0] + '</div>';
  }
  document.getElementById('items').innerHTML = list;
  document.getElementById('state').textContent = describe() + (note ? ' \u2014 ' + note : '');
}

function open(on) {
  document.getElementById('app').style.display = on ? 'block' : 'none';
  document.getElementById('hint').style.display = on ? 'none' : 'block';
  application.privateData.keyset.setValue(on ? 0x1 | 0x8 | 0x10 | 0x20 : 0x1);
  if (!on) { stop(); }
  show();
}

document.addEventListener('keydown', function (event) {
  var isOpen = document.getElementById('app').style.display === 'block';
  switch (event.keyCode) {
    case VK_RED: open(!isOpen); break;
    case VK_BLUE: case VK_BACK: open(false); break;
    case VK_UP: chosen = (chosen + items.length - 1) % items.length; show(); break;
    case VK_DOWN: chosen = (chosen + 1) % items.length; show(); break;
    case VK_ENTER: items[chosen][1](); show(); break;
    case VK_PAUSE: if (player) { player.getComponents ? player.play(0) : player.pause(); } break;
    case VK_PLAY: if (player) { player.play(1); } break;
    case VK_STOP: stop(); break;
    default: return;
  }
  event.preventDefault();
});

broadcast.bindToCurrentChannel();
broadcast.onPlayStateChange = show;
open(false);
}());
