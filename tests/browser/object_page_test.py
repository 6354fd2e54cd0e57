"""Drives vexa-browser with pages of its own: media, objects, keys, pictures, and rough treatment."""

import contextlib
import functools
import http.server
import os
import pathlib
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ROOT = pathlib.Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "scripts"))
import browser_driver  # noqa: E402
from pictures import read_png  # noqa: E402

PROGRAM = sys.argv.pop(1)
PAGES = pathlib.Path(__file__).with_name("pages")
LIMIT = 30  # seconds, for whatever has to happen

RED, BLUE, WHITE, BLACK = (255, 0, 0), (0, 0, 255), (255, 255, 255), (0, 0, 0)
BAR_1, BAR_2 = (192, 192, 192), (192, 192, 0)  # the first bars of the tuner's first two channels


def make_clip(path):
    """Four seconds of red with two sounds."""
    subprocess.run(
        ["ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
         "color=red:size=640x360:rate=25:duration=4"] +
        [word for language in ("eng", "deu") for word in
         ("-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000:duration=4")] +
        ["-map", "0", "-map", "1", "-map", "2", "-metadata:s:a:0", "language=eng",
         "-metadata:s:a:1", "language=deu", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt",
         "yuv420p", "-g", "25", "-c:a", "aac", "-movflags", "+faststart", str(path)], check=True)


class BrowserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.stack = contextlib.ExitStack()
        cls.folder = pathlib.Path(cls.stack.enter_context(tempfile.TemporaryDirectory()))
        for page in PAGES.iterdir():
            shutil.copy(page, cls.folder)
        application = (PAGES / "application.cehtml").read_text()
        (cls.folder / "entities.cehtml").write_text(application.replace(
            '<div id="place"/>', '<div id="place"/><p id="entities">&nbsp;&copy;&mdash;&lt;</p>'
            '<script>log.push("inline");</script><script src="outer.js"></script>'
            '<script>log.push("last");</script>'))
        (cls.folder / "application.html").write_text(application.replace(
            '<div id="place"/>', '<div style="visibility: hidden"><object id="manager" type='
            '"application/oipfApplicationManager"/></div><div id="place"/>'))
        (cls.folder / "outer.js").write_text('log.push("outer");')
        (cls.folder / "sloppy.cehtml").write_text(application.replace(
            '<div id="place"/>', '<div id="place"/><script>if (1 < 2 && 3) { log.push("run"); }'
            '</script><p id="entities">&nbsp;<br>&copy;</p>'))
        make_clip(cls.folder / "red.mp4")
        cls.names = set()  # of the clients that asked for media

        class Handler(browser_driver.Handler):
            extensions_map = {**browser_driver.Handler.extensions_map,
                              ".cehtml": "application/ce-html+xml"}

            def do_GET(self):
                if ".mp4" in self.path:
                    cls.names.add(self.headers.get("User-Agent"))
                super().do_GET()

        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", 0), functools.partial(Handler, directory=str(cls.folder)))
        server.handle_error = lambda *_: None  # a page that is left closes its connections
        cls.stack.callback(server.server_close)
        cls.stack.callback(server.shutdown)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        cls.base = f"http://127.0.0.1:{server.server_port}/"
        display = cls.stack.enter_context(browser_driver.Display())
        cls.browser = browser_driver.Browser(PROGRAM, display)
        cls.stack.callback(cls.browser.close)

    @classmethod
    def tearDownClass(cls):
        cls.stack.close()

    def load(self, page):
        self.assertTrue(self.browser.command("load " + self.base + page))

    def js(self, code):
        return self.browser.js(code)

    def wait(self, code):
        value = self.browser.wait(code, LIMIT)
        self.assertIsNotNone(value, f"{code} did not come true; log: {self.js('log')}")
        return value

    def wait_for_colour(self, x, y, colour):
        """Waits until the shown picture has the colour there, but for the loss of video coding."""
        image = self.folder / "shot.png"
        end = time.monotonic() + LIMIT
        while True:
            self.assertTrue(self.browser.command(f"shot {image}"))
            step, rows = read_png(image)
            seen = tuple(rows[y][x * step:x * step + 3])
            if all(abs(a - b) <= 12 for a, b in zip(seen, colour)):
                return
            self.assertLess(time.monotonic(), end, f"{seen} at {x},{y} instead of {colour}")
            time.sleep(0.05)

    # --- The A/V object ---

    def test_av_object_reports_its_states_in_order(self):
        self.load("av.html")
        self.assertEqual(self.js("[v.playState, v.speed, v.error === undefined, v.width, "
                                 "v.playTime === undefined]"), [0, 0, True, 640, True])
        self.assertTrue(self.js("v.play(1)"))
        self.wait("v.playState == 1")
        self.assertEqual(self.js("take()"), ["state 3", "event 3", "speed 1", "state 1", "event 1"])
        self.assertEqual(self.js("[v.playTime, v.speed]"), [4000, 1])
        self.assertEqual(self.names, {self.js("navigator.userAgent")})
        self.assertTrue(self.js("v.play(0)"))
        self.wait("v.playState == 2")
        self.assertTrue(self.js("v.seek(2000)"))
        self.wait("log.indexOf('position 2000') >= 0 && v.playState == 2")
        self.assertEqual(self.js("v.playPosition"), 2000)
        self.assertFalse(self.js("v.seek(4001)"))
        self.assertTrue(self.js("take(), v.play(1)"))
        self.wait("v.playState == 5")
        self.assertEqual(self.js("take()"),
                         ["speed 1", "state 1", "event 1", "speed 0", "state 5", "event 5"])
        self.assertTrue(self.js("v.stop()"))
        self.wait("log.indexOf('event 0') >= 0")

    def test_pictures_lie_where_the_page_puts_them(self):
        self.load("av.html")
        self.wait_for_colour(20, 20, BAR_1)
        self.js("v.play(0)")
        self.wait_for_colour(120, 100, RED)
        self.js("v.play(1)")
        self.wait("v.playState == 1")
        self.js("v.play(0)")
        self.wait_for_colour(120, 100, RED)
        for x, y, colour in ((350, 230, BLUE), (90, 100, BLACK), (730, 430, RED), (750, 430, BLACK)):
            self.wait_for_colour(x, y, colour)
        self.js("var x = make(); x.style.visibility = 'hidden'; x.play(0)")
        self.wait("x.playState == 2")
        self.js("v.style.left = '400px'")
        self.wait_for_colour(1030, 100, RED)
        self.js("x.stop()")
        self.wait_for_colour(120, 100, BLACK)
        self.js("v.setFullScreen(true)")
        self.wait_for_colour(5, 5, RED)
        self.wait_for_colour(350, 230, BLUE)
        self.js("document.body.style.background = '#fff'; v.setFullScreen(false)")
        self.wait_for_colour(5, 5, WHITE)
        self.js("v.stop()")
        self.wait_for_colour(1030, 100, WHITE)
        self.js("document.body.style.background = ''")
        self.wait_for_colour(20, 20, BAR_1)

    def test_components_are_listed_and_selected(self):
        self.load("av.html")
        self.assertEqual(self.js("v.getComponents(1).length"), 0)
        self.js("v.play(1)")
        self.wait("v.playState == 1")
        self.assertEqual(self.js("var a = v.getComponents(v.COMPONENT_TYPE_AUDIO);"
                                 "[a.length, a[0].language, a.item(1).language, a.item(2)]"),
                         [2, "eng", "deu", None])
        self.js("take(); v.onSelectedComponentChanged = function (t) { log.push('selected ' + t); };"
                "v.onComponentChanged = function (t) { log.push('components ' + t); };"
                "v.addEventListener('SelectedComponentChange', function (e) {"
                " log.push(e.type + e.componentType); });"
                "v.selectComponent(undefined); v.unselectComponent(7); v.selectComponent(a[1])")
        self.wait("v.getCurrentActiveComponents(1)[0].language == 'deu'")
        self.wait("log.indexOf('SelectedComponentChange1') >= 0")
        self.assertEqual(self.js("log"), ["selected 1", "SelectedComponentChange1"])
        self.assertEqual(self.js("[v.setVolume(50), v.getVolume(), v.setVolume(101)]"),
                         [True, 50, False])

    def test_data_is_an_attribute_whatever_sets_it(self):
        self.load("av.html")
        self.js("v.type = 'Video/MP4; codecs=\"avc1\"'; v.data = 'red.mp4?2'; v.play(1)")
        self.assertEqual(self.js("[v.getAttribute('data'), v.cloneNode(true).data, v.playState]"),
                         ["red.mp4?2", "red.mp4?2", 3])
        self.wait("v.playState == 1")
        self.js("v.setAttribute('data', 'red.mp4?3')")
        self.wait("v.playState == 0 && v.data == 'red.mp4?3'")

    def test_media_that_cannot_be_played_is_an_error(self):
        self.load("av.html")
        for url, error in (("http://127.0.0.1:1/x.mp4", 1), ("missing.mp4", 6), ("av.html", 0),
                           ("file:///etc/hostname", 5)):
            with self.subTest(url):
                self.js(f"take(); v.data = '{url}'; v.play(1)")
                self.wait("v.playState == 6")
                self.assertEqual(self.js("v.error"), error)

    def test_a_queued_url_follows(self):
        self.load("av.html")
        self.js("v.play(1)")
        self.wait("v.playState == 1")
        self.assertEqual(self.js("[v.queue('red.mp4?2'), v.queue('red.mp4?3')]"), [True, False])
        self.js("v.onComponentChanged = function (kind) { log.push('components ' + kind); };"
                "take(), v.seek(3500)")
        self.wait("log.filter(function (e) { return e == 'event 3'; }).length && v.playState == 1")
        self.assertEqual(self.js("v.data"), self.base + "red.mp4?2")
        self.assertNotIn("state 5", self.js("log"))
        self.assertNotIn("components", " ".join(self.js("log")))

    # --- Other objects ---

    def test_broadcast_yields_to_a_player_and_comes_back(self):
        self.load("broadcast.html")
        self.assertEqual(self.js("b.bindToCurrentChannel().name"), "Channel 1")
        self.wait("b.playState == 2")
        self.wait_for_colour(650, 10, BAR_1)
        self.wait_for_colour(600, 10, BLACK)
        self.js("take(); b.nextChannel()")
        self.wait("log.indexOf('channel Channel 2') >= 0")
        self.wait_for_colour(650, 10, BAR_2)
        self.js("b.setChannel({ onid: 9, tsid: 9, sid: 9 })")
        self.wait("log.indexOf('no channel 5') >= 0")
        self.js("var v = document.getElementById('v'); v.play(0)")
        self.wait("v.playState == 2 && b.playState == 2")
        self.wait_for_colour(650, 10, BAR_2)
        self.js("v.play(1)")
        self.wait("b.playState == 1 && v.playState == 1")
        self.wait_for_colour(10, 10, RED)
        self.js("v.stop()")
        self.wait("b.playState == 2")
        self.js("take(); var all = b.getChannelConfig().channelList; b.setChannel(all[3]);"
                "b.setChannel(b.createChannelObject(b.currentChannel.ID_DVB_T2, 1, 1051, 28107))")
        self.wait("log.indexOf('channel Channel 2') >= 0")
        self.assertEqual(self.js("log"), ["no channel 6", "state 1", "state 2", "channel Channel 2"])
        self.load("broadcast.html")
        self.assertEqual(self.js("b.bindToCurrentChannel().name"), "Channel 2")
        self.wait("b.playState == 2")
        self.js("b.release()")
        self.wait("b.playState == 0 && b.currentChannel === null")
        self.wait_for_colour(10, 10, BAR_2)
        self.js("take(); b.prevChannel()")  # of the other pages
        self.wait("log.indexOf('channel Channel 1') >= 0")

    def test_drm_results_come_to_each_message(self):
        self.load("av.html")
        self.js("var d = document.getElementById('drm'); d.onDRMMessageResult = "
                "function (id, text, code) { log.push(id + ' ' + code); }")
        ids = self.js("[d.sendDRMMessage('unknown', '<a/>', 'urn:dvb:casystemid:19219'), "
                      "d.sendDRMMessage('application/vnd.ms-playready.initiator+xml', '<a/>', 'x')]")
        self.assertEqual(len(set(ids)), 2)
        self.wait("log.length == 2")
        self.assertEqual(self.js("log"), [ids[0] + " 3", ids[1] + " 5"])

    def test_keys_reach_a_page_that_asked_for_them(self):
        self.load("av.html")
        self.assertEqual(self.js("[VK_RED, KeyEvent.VK_ENTER, typeof VK_0]"), [403, 13, "number"])
        self.assertTrue(self.browser.command("key VK_PLAY"))
        self.assertTrue(self.browser.command("key 461"))
        self.js("document.getElementById('manager').getOwnerApplication(document)"
                ".privateData.keyset.setValue(1)")
        self.assertTrue(self.browser.command("key VK_RED"))
        self.assertFalse(self.browser.command("key VK_GREEN"))
        self.assertEqual(self.js("log"), ["key 415", "key 461", "key 403"])
        self.js("var frame = document.createElement('iframe'); frame.src = 'av.html';"
                "document.body.appendChild(frame)")
        self.wait("!!frame.contentWindow.v")
        self.js("var inner = frame.contentWindow.document.getElementById('manager')"
                ".getOwnerApplication(); inner.privateData.keyset.setValue(1024, [403, 404]); inner.hide()")
        self.assertFalse(self.browser.command("key VK_BLUE"))
        self.assertTrue(self.browser.command("key VK_GREEN"))
        self.assertFalse(self.js(
            "document.getElementById('manager').getOwnerApplication(document).visible"))

    def test_keys_that_a_page_leaves_move_type_and_click(self):
        self.load("av.html")
        self.js("document.getElementById('more').innerHTML = "
                "'<a id=\"a\" href=\"video.html\" target=\"_blank\">a</a>' +"
                "'<input id=\"i\" maxlength=\"2\"><button onclick=\"log.push(1)\">b</button>';"
                "var more = document.getElementById('more').children;"
                "for (var i = 0; i < 3; ++i) { more[i].style = 'position: absolute; left: 10px; top: ' +"
                "(500 + 40 * i) + 'px; width: ' + (i == 1 ? 600 : 40) + 'px'; } more[0].focus();"
                "document.onkeypress = function (event) { return event.keyCode != VK_7; }")
        for key in ("DOWN", "5", "7", "6", "8", "DOWN", "ENTER"):
            self.assertTrue(self.browser.command("key VK_" + key))
        self.assertEqual(self.js("[document.getElementById('i').value,"
                                 "log.filter(function (e) { return e == 1; })]"), ["56", [1]])
        self.js("more[0].focus()")
        self.browser.command("key VK_ENTER")
        self.wait("/video/.test(location.href)")

    def test_hidden_applications_show_the_tuner(self):
        self.load("video.html")
        self.js("var m = oipfObjectFactory.createApplicationManagerObject();"
                "m.getOwnerApplication(document).hide()")
        self.wait_for_colour(20, 20, BAR_1)
        self.js("m.getOwnerApplication(document).show()")
        self.wait_for_colour(20, 20, WHITE)

    def test_documents_of_hbbtv_types_are_shown(self):
        self.load("application.cehtml")
        self.assertEqual(self.js("[document.contentType, document.createElement('p').namespaceURI]"),
                         ["application/ce-html+xml", "http://www.w3.org/1999/xhtml"])
        self.assertEqual(self.js(
            "var p = document.getElementById('place'); p.innerHTML = '<b class=x>1<br>&nbsp;'; "
            "p.insertAdjacentHTML('beforeend', '&eacute;<i/>'); [loads, p.textContent, p.children.length,"
            "p.getElementsByTagName('BR').length, p.firstChild.className]"),
            [1, "1\u00a0\u00e9", 2, 1, "x"])
        self.load("entities.cehtml")
        self.assertEqual(self.js("[loads, document.getElementById('entities').textContent]"),
                         [1, "\u00a0\u00a9\u2014<"])
        self.load("application.html")
        self.assertEqual(self.js("[loads, document.contentType, document.getElementById('place')"
                                 ".parentNode.tagName]"), [1, "application/xhtml+xml", "body"])
        self.load("sloppy.cehtml")
        self.assertEqual(self.js("[loads, log, document.getElementById('entities').textContent,"
                                 "document.getElementById('place').children.length]"),
                         [1, ["run"], "\u00a0\u00a9", 1])
        self.js("history.go(-2)")
        self.wait("/entities/.test(location.href) && loads == 1")
        self.js("history.back()")
        self.wait("/application/.test(location.href) && loads == 1")
        self.js("var v = document.getElementById('v'); v.play(1)")
        self.wait("v.playState == 1")

    def test_frames_show_documents_that_are_no_strict_xml(self):
        self.load("av.html")
        for page, log, text in (("entities", ["inline", "outer", "last"], "\u00a0\u00a9\u2014<"),
                                ("sloppy", ["run"], "\u00a0\u00a9")):
            self.js(f"var frame = document.createElement('iframe'); frame.src = '{page}.cehtml';"
                    "document.body.appendChild(frame)")
            self.wait("frame.contentWindow.loads == 1")
            self.assertEqual(self.js(
                "var w = frame.contentWindow; [w.log, w.document.getElementById('entities').textContent,"
                "w.document.getElementById('v').data]"), [log, text, "red.mp4"])

    def test_questions_of_a_page_are_answered(self):
        self.load("av.html")
        self.js("window.onbeforeunload = function (event) { event.returnValue = 'stay'; }")
        self.assertEqual(self.js("alert('text'); [confirm('a'), prompt('b', 'c'), window.open('x')]"),
                         [True, "c", None])
        self.load("video.html")

    def test_media_elements_play_urls(self):
        self.load("video.html")
        self.wait("v.readyState == 4")
        self.assertEqual(self.js("[v.duration, v.videoWidth, v.paused, v instanceof HTMLVideoElement]"),
                         [4, 640, True, True])
        self.wait_for_colour(120, 100, RED)
        self.js("v.play().then(function () { log.push('resolved'); }); 1")
        self.wait("v.currentTime > 0.2")
        self.wait_for_colour(120, 100, RED)
        self.wait_for_colour(90, 100, WHITE)
        self.js("v.currentTime = 3.5")
        self.wait("v.ended")
        self.assertEqual(self.js("log"), [
            "loadstart", "loadedmetadata", "loadeddata", "canplay", "play", "playing", "resolved",
            "seeking", "seeked", "playing", "pause", "ended"])
        self.js("take(); v.src = 'missing.mp4'")
        self.wait("!!v.error")
        self.assertEqual(self.js("v.error.code"), 4)

    def test_media_elements_try_their_sources_in_turn(self):
        self.load("video.html")
        self.js("take(); v.removeAttribute('src'); ['video/unknown', 'video/mp4; codecs=\"none\"', '',"
                "'video/mp4'].forEach(function (type, i) { var s = document.createElement('source');"
                "s.type = type; s.src = i < 3 ? 'missing.mp4' : 'red.mp4'; v.appendChild(s);"
                "s.onerror = function () { log.push('source ' + i); }; }); v.load(); v.play()")
        self.wait("v.readyState == 4 && !v.paused && log.indexOf('loadedmetadata') > 0")
        self.assertEqual(self.js("log.slice(0, log.indexOf('loadedmetadata'))"),
                         ["emptied", "play", "loadstart", "source 0", "source 1", "source 2"])
        self.assertEqual(self.js("[v.currentSrc, v.error]"), [self.base + "red.mp4", None])

    def test_objects_have_what_the_standards_name(self):
        self.load("av.html")
        makers = {
            "VideoMpeg": "data playState playPosition playTime error speed playSpeeds fullScreen queue "
                         "next previous persist getVolume setMute unselectComponent readyToPlay "
                         "onPlayStateChange onPlaySpeedChanged onPlayPositionChanged onReadyToPlay "
                         "onFullScreenChange onSelectedComponentChanged onDRMRightsError",
            "VideoBroadcast": "playState currentChannel programmes createChannelObject prevChannel "
                              "release getCurrentActiveComponents onChannelChangeSucceeded "
                              "onChannelChangeError onProgrammesChanged onParentalRatingChange",
            "ApplicationManager": "getOwnerApplication gc onLowMemory onApplicationLoadError",
            "Configuration": "configuration localSystem onIpAddressChange",
            "Capabilities": "xmlCapabilities hasCapability extraSDVideoDecodes extraHDVideoDecodes",
            "DrmAgent": "sendDRMMessage drmSystemStatus canPlayContent setActiveDRM "
                        "onDRMMessageResult onDRMSystemStatusChange",
            "ParentalControlManager": "parentalRatingSchemes isPINEntryLocked",
        }
        for name, members in makers.items():
            self.assertEqual(self.js(
                f"var x = oipfObjectFactory.create{name}Object(); '{members}'.split(' ').filter("
                "function (m) { return x[m] === undefined && !(m in x) || /^on/.test(m) && x[m] !== null; })"),
                [], name)
        self.assertEqual(self.js(
            "x.onPlayStateChange = 5; [x.onPlayStateChange, typeof debug, debug('text') === undefined,"
            "x.parentalRatingSchemes.getParentalRatingScheme('dvb-si').item(0)]"),
            [None, "function", True, "4"])

    def test_stream_events_that_are_not_there_are_an_error_once(self):
        self.load("broadcast.html")
        self.js("b.bindToCurrentChannel(); b.addStreamEventListener('dvb://1.1051.6d6a.1', 'x',"
                "function (e) { log.push([e.type, e.name, e.status, e.data, e.text].join()); });"
                "function never() { log.push('never'); } b.addStreamEventListener('u', 'y', never);"
                "b.removeStreamEventListener('u', 'y', never)")
        self.wait("b.playState == 2")
        self.assertEqual([line for line in self.js("log") if "state" not in line],
                         ["StreamEvent,x,error,,"])

    def test_media_in_a_frame_of_another_origin_lies_in_the_frame(self):
        self.load("video.html")
        url = self.base.replace("127.0.0.1", "localhost") + "av.html"
        self.js("v.remove(); var outer = document.createElement('iframe'); outer.src = 'data:text/html,"
                f"<body style=margin:0><iframe src=\"{url}\" style=\"position:absolute;left:20px;top:10px;"
                "width:900px;height:500px;border:0\">'; outer.style = 'position:absolute; left:180px;"
                "top:90px; width:1000px; height:600px; border:0'; document.body.appendChild(outer);"
                "outer.onload = function () { frames[0].frames[0].postMessage('play', '*'); }")
        self.wait_for_colour(320, 190, RED)
        for x, y, colour in ((290, 190, WHITE), (550, 330, BLUE), (930, 530, RED), (950, 190, WHITE)):
            self.wait_for_colour(x, y, colour)

    # --- Rough treatment ---

    def test_handlers_may_stop_throw_and_remove(self):
        self.load("av.html")
        self.js("watch(v, 's'); v.onPlaySpeedChanged = function () { throw new Error('rough'); };"
                "v.onReadyToPlay = function () { v.onReadyToPlay = null; v.stop(); v.play(1); };"
                "v.play(1)")
        self.wait("v.playState == 1")
        self.js("var x = make(); x.onPlayStateChange = function (s) { if (s == 1) {"
                "log.push('inside'); x.stop(); document.getElementById('more').innerHTML = ''; } };"
                "x.play(1)")
        self.wait("log.indexOf('inside') >= 0")
        self.assertEqual(self.js("x.playState"), 0)

    def test_pages_that_replace_globals_do_not_break_objects(self):
        self.load("av.html")
        self.js("Promise = JSON.parse = JSON.stringify = null; WeakMap.prototype.get = Map = null;"
                "Array.prototype[Symbol.iterator] = function () { log.push('leak'); };"
                "Function.prototype.call = function () { log.push('leak'); }; var x = make(); x.play(1)")
        self.wait("x.playState == 1 && x.getComponents(1).length == 2")
        self.assertEqual(self.js("log"), [])

    def test_objects_that_go_leave_no_player(self):
        self.load("av.html")
        self.js("v.play(1)")
        self.wait("v.playState == 1")
        self.js("v.stop()")
        self.wait("v.playState == 0")
        self.js("for (var i = 0; i < 50; ++i) { var x = document.createElement('object');"
                "x.type = 'video/mp4'; x.data = 'red.mp4';"
                "document.getElementById('more').appendChild(x); if (i % 10 == 0) { x.play(1); } }"
                "var frame = document.createElement('iframe'); frame.src = 'av.html';"
                "document.body.appendChild(frame)")
        self.wait("!!frame.contentWindow.v")
        self.js("frame.contentWindow.v.play(1)")
        self.wait("x = document.querySelectorAll('#more object')[40], x.playState == 1 && "
                  "frame.contentWindow.v.playState == 1")
        self.assertNotEqual(self.browser.streaming_threads(), [])
        self.js("var copy = x.cloneNode(true); document.body.appendChild(copy);"
                "document.getElementById('more').innerHTML = ''; document.body.removeChild(frame)")
        end = time.monotonic() + LIMIT
        while self.browser.streaming_threads():
            self.assertLess(time.monotonic(), end, f"{self.browser.streaming_threads()} are left")
            time.sleep(0.1)
        self.assertEqual(self.js("copy.playState"), 0)
        self.wait("!copy.hasAttribute('vexa-presenting')")

    def test_page_changes_while_playing_end_the_players(self):
        for _ in range(5):
            self.load("av.html")
            self.js("v.play(1)")
        self.wait("v.playState == 1")
        self.load("video.html")
        self.js("document.body.style.background = 'transparent'; v.removeAttribute('src'); v.load()")
        self.wait_for_colour(20, 20, BAR_1)

    def test_z_a_crash_of_the_page_process_is_survived(self):
        self.load("av.html")
        os.kill(self.browser.page_process(), signal.SIGKILL)
        end = time.monotonic() + LIMIT
        while True:
            with contextlib.suppress(RuntimeError):
                self.load("av.html")
                break
            self.assertLess(time.monotonic(), end, "the browser did not recover")
        self.js("v.play(1)")
        self.wait("v.playState == 1")


if __name__ == "__main__":
    unittest.main(verbosity=2)
