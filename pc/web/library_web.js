// The browser side of the web platform (pc/web/web_host.cpp): the wait that
// hands the page back to the browser, the queue of input events, the canvas,
// gamepads, Web Serial and files. The page's own state is Module.deskvr
// (pre.js).
mergeInto(LibraryManager.library, {
  // Sleeps until `ms` have passed (negative: no limit) or input comes; the
  // program is suspended meanwhile and the browser goes on.
  deskvr_web_sleep: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      Module.deskvr.sleep(ms, wakeUp);
    });
  },

  deskvr_web_take: function(events, max) {
    var q = Module.deskvr.events;
    var n = Math.min(max, q.length);
    for (var i = 0; i < n; ++i) {
      var e = q[i];
      for (var k = 0; k < 5; ++k) HEAP32[(events >> 2) + i * 5 + k] = e[k] | 0;
    }
    q.splice(0, n);
    return n;
  },

  // The picture stays where it is in the program's memory until the next.
  deskvr_web_present: function(rgba, width, height, left, top, right, bottom, aspectW, aspectH, pointerW) {
    Module.deskvr.present(rgba, width, height, left, top, right, bottom, aspectW, aspectH, pointerW);
  },

  deskvr_web_present_due: function() {
    return Module.deskvr.presentDue() ? 1 : 0;
  },

  deskvr_web_title: function(title) {
    Module.deskvr.title(UTF8ToString(title));
  },

  deskvr_web_hidden: function() {
    return document.visibilityState === 'hidden' ? 1 : 0;
  },

  // The first gamepad's axes (x 32767) and buttons, in the order of the
  // platform's PadState; 0 when there is none.
  deskvr_web_pad: function(state) {
    var pad = Module.deskvr.gamepad();
    if (!pad) return 0;
    var b = function(i) { var x = pad.buttons[i]; return x ? (typeof x === 'object' ? x.value : x) : 0; };
    var a = function(i) { return pad.axes[i] || 0; };
    var axes = [a(0), a(1), a(2), a(3), b(6), b(7)];
    // a b x y back guide start left_stick right_stick left_shoulder
    // right_shoulder up down left right, in the Gamepad API's standard layout.
    var buttons = [0, 1, 2, 3, 8, 16, 9, 10, 11, 4, 5, 12, 13, 14, 15];
    for (var i = 0; i < 6; ++i)
      HEAP32[(state >> 2) + i] = Math.max(-32768, Math.min(32767, Math.round(axes[i] * 32767)));
    for (var j = 0; j < 15; ++j) HEAP32[(state >> 2) + 6 + j] = b(buttons[j]) > 0.5 ? 1 : 0;
    return 1;
  },

  deskvr_web_screenshot: function(path) {
    Module.deskvr.screenshot(UTF8ToString(path));
  },

  deskvr_web_files_changed: function() {
    Module.deskvr.filesChanged();
  },

  deskvr_web_serial_open: function(index) { Module.deskvr.serial.open(index); },
  deskvr_web_serial_settings: function(index, rate, bits, parity, stop, dtr, rts) {
    Module.deskvr.serial.settings(index, rate, bits, parity, stop, dtr, rts);
  },
  deskvr_web_serial_send: function(index, b) { Module.deskvr.serial.send(index, b); },
  deskvr_web_serial_take: function(index, bytes, max) {
    var got = Module.deskvr.serial.take(index, max);
    HEAPU8.set(got, bytes);
    return got.length;
  },
});
