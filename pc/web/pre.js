// The program's side of the page: settings from the page's address, the
// program's folder in the browser's storage, the canvas, input events and
// the wait (library_web.js calls in here), and the end of the program.
// index.html sets Module.page (the canvas and what the page shows) before
// it loads the program.
(function() {
  var page = Module['page'] || {};
  var params = new URLSearchParams(location.search);
  var program = page.program || 'demo';
  var folder = '/deskvr';
  var d = Module['deskvr'] = {
    events: [],
    wake: null,
    frames: 0,        // pictures drawn on the canvas
    firstFrame: 0,    // when the first was drawn (ms after the page's navigation began)
    presented: 0,     // pictures handed over by the program
    yields: 0,        // waits that gave the page back to the browser
    ended: null,      // the exit status once the program ended
    folder: folder,
    serial: null,
  };

  // ---- the wait -------------------------------------------------------------
  var channel = new MessageChannel();
  var zeroWake = null;
  var frameMs = 16;
  channel.port1.onmessage = function() { if (zeroWake) { var w = zeroWake; zeroWake = null; w(); } };
  d.sleep = function(ms, wakeUp) {
    ++d.yields;
    var timer = 0, done = false;
    var wake = function() {
      if (done) return;
      done = true;
      d.wake = null;
      zeroWake = null;
      if (timer) clearTimeout(timer);
      wakeUp(0);
    };
    if (d.events.length) { wake(); return; }
    d.wake = wake;
    if (ms === 0) { zeroWake = wake; channel.port2.postMessage(0); }
    // The page shows at most one picture an animation frame: a shorter
    // wait lasts a frame (input still ends it at once), and the PC then
    // catches up with the time that passed.
    else if (ms > 0) timer = setTimeout(wake, Math.max(ms, frameMs));
  };
  d.push = function(e) {
    d.events.push(e);
    if (d.wake) d.wake();
  };

  // ---- the screen -----------------------------------------------------------
  // The picture stays in the program's memory, where the platform made it:
  // the canvas takes the part that changed straight from there, as soon as
  // the program hands it over. The canvas is a low-latency one: a picture
  // put on it goes to the browser's compositor by itself, at the display's
  // next frame, without an animation frame of the page (whose main-thread
  // work, at every picture, cost more than the picture). About one picture
  // goes to the canvas a display frame: the platform asks presentDue() at
  // each retrace.
  var canvas = page.canvas;
  var ctx = canvas ? canvas.getContext('2d', {desynchronized: true}) : null;
  var image = null, pictureW = 320, pictureH = 200, aspect = '';
  var putAt = -1e9;
  // The display's frame, measured over a few animation frames at the start
  // and when the page is shown again (60 Hz until then).
  var displayMs = 1000 / 60;
  var measureDisplay = function() {
    var times = [];
    var step = function(t) {
      times.push(t);
      if (times.length < 9) { requestAnimationFrame(step); return; }
      var gaps = [];
      for (var i = 1; i < times.length; ++i) gaps.push(times[i] - times[i - 1]);
      gaps.sort(function(a, b) { return a - b; });
      var gap = gaps[gaps.length >> 1];
      if (gap >= 4 && gap <= 50) displayMs = gap;
    };
    requestAnimationFrame(step);
  };
  if (canvas) measureDisplay();
  // A picture of w x h at `at` in the program's memory; the rectangle from
  // (left, top) up to (right, bottom) holds what changed since the one before.
  d.present = function(at, w, h, left, top, right, bottom, aspectW, aspectH, pointerW) {
    ++d.presented;
    pictureW = pointerW || w;
    pictureH = h;
    var shape = aspectW + ' / ' + aspectH;
    if (canvas && shape !== aspect) canvas.style.aspectRatio = aspect = shape;
    if (!ctx) return;
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
      left = top = 0;
      right = w;
      bottom = h;
    }
    // A view of the memory, made again when the picture moved or the
    // memory grew (which leaves old views empty).
    if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== at || image.width !== w ||
        image.height !== h)
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, at, w * h * 4), w, h);
    if (right > left && bottom > top) ctx.putImageData(image, 0, 0, left, top, right - left, bottom - top);
    putAt = performance.now();
    if (++d.frames === 1) d.firstFrame = putAt;
  };
  // Whether half a display frame has passed since the last picture, so
  // that another is wanted: the retraces that one wake of the page makes up
  // at once give it one picture, and the page's wakes, about a display
  // frame apart, one each, wherever in its run the program makes it (a
  // longer wait made hand show a fifth fewer pictures than the animation
  // frames did).
  d.presentDue = function() { return performance.now() - putAt >= displayMs * 0.5; };
  d.title = function(t) { if (page.title) page.title(t); };
  // The PC's clock, in milliseconds.
  d.pcMs = function() { return Module['_deskvr_web_pc_ms'](); };

  // ---- input ------------------------------------------------------------------
  var named = ['Escape', 'Enter', 'Backspace', 'Tab', 'ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'PageUp',
               'PageDown', 'Home', 'End', 'Insert', 'Delete', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9',
               'F10', 'F11', 'F12'];
  var flags = function(e) {
    return (e.shiftKey ? (e.code === 'ShiftRight' ? 1 : 2) : 0) | (e.ctrlKey ? 4 : 0) | (e.altKey ? 8 : 0);
  };
  var typing = function(e) {
    var t = e.target;
    return t && (t.tagName === 'INPUT' || t.tagName === 'TEXTAREA' || t.tagName === 'SELECT');
  };
  // The keys whose press the page saw. A key already down when the page got
  // the keyboard (the Enter that loaded it) comes only as repeats: no press.
  var pressed = {};
  window.addEventListener('blur', function() { pressed = {}; });
  window.addEventListener('keydown', function(e) {
    if (typing(e) || d.ended !== null) return;
    // The browser keeps its own few: reload, full screen, the system's keys.
    if (e.key === 'F5' || e.key === 'F11' || e.metaKey || (e.ctrlKey && /^[rRtTwWnN]$/.test(e.key))) return;
    e.preventDefault();
    if (e.repeat && !pressed[e.code]) return;
    pressed[e.code] = true;
    if (e.key === 'F12') { if (!e.repeat) d.push([6]); return; }
    if (e.key === 'Pause') { if (!e.repeat) d.push([7]); return; }
    var index = named.indexOf(e.key) + 1;
    if (index) { d.push([1, 0, flags(e), index]); return; }
    var ch = e.key.length === 1 ? e.key.charCodeAt(0) : 0;
    // Alt and Ctrl combinations: the key itself, as the layout has it unshifted.
    if ((e.altKey || e.ctrlKey) && /^Key[A-Z]$/.test(e.code)) ch = e.code.charCodeAt(3) + 32;
    if (ch) d.push([1, ch, flags(e), 0]);
    else d.push([2, 0, flags(e)]);
  });
  window.addEventListener('keyup', function(e) {
    delete pressed[e.code];
    if (!typing(e) && d.ended === null) d.push([2, 0, flags(e)]);
  });
  var buttons = 0;
  var pointer = function(e) {
    var r = canvas.getBoundingClientRect();
    if (!r.width || !r.height) return;
    var x = Math.floor((e.clientX - r.left) / r.width * (canvas.width || pictureW));
    var y = Math.floor((e.clientY - r.top) / r.height * pictureH);
    x = Math.max(0, Math.min((canvas.width || pictureW) - 1, x)) % pictureW;
    y = Math.max(0, Math.min(pictureH - 1, y));
    d.push([3, x, y, pictureW, pictureH]);
  };
  if (canvas) {
    canvas.addEventListener('pointermove', pointer);
    canvas.addEventListener('pointerdown', function(e) {
      canvas.focus();
      pointer(e);
      buttons |= e.button === 0 ? 1 : e.button === 2 ? 2 : e.button === 1 ? 4 : 0;
      d.push([4, buttons]);
      e.preventDefault();
    });
    window.addEventListener('pointerup', function(e) {
      buttons &= ~(e.button === 0 ? 1 : e.button === 2 ? 2 : e.button === 1 ? 4 : 0);
      d.push([4, buttons]);
    });
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    canvas.addEventListener('wheel', function(e) {
      e.preventDefault();
      d.push([5, e.deltaY < 0 ? 1 : -1, e.shiftKey ? 1 : 0]);
    }, {passive: false});
  }
  document.addEventListener('visibilitychange', function() {
    if (document.visibilityState === 'visible' && canvas) measureDisplay();
    d.push([0]);
  });
  // The browser looks for pads only while the page listens for them: only
  // once the program asks for one.
  var listening = false;
  d.gamepad = function() {
    if (!listening) {
      listening = true;
      window.addEventListener('gamepadconnected', function() { d.push([0]); });
    }
    var pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (var i = 0; i < pads.length; ++i)
      if (pads[i] && pads[i].connected !== false) return pads[i];
    return null;
  };

  // ---- files ---------------------------------------------------------------------
  var syncTimer = 0;
  d.filesChanged = function() {
    if (syncTimer) return;
    syncTimer = setTimeout(function() {
      syncTimer = 0;
      FS.syncfs(false, function(err) {
        if (err) d.note('could not keep the files in the browser\'s storage: ' + err);
        if (page.files) page.files(d.list());
      });
    }, 200);
  };
  d.list = function() {
    var names = [];
    try {
      FS.readdir(folder).forEach(function(n) {
        if (n !== '.' && n !== '..' && FS.isFile(FS.stat(folder + '/' + n).mode)) names.push(n);
      });
    } catch (e) {}
    return names.sort();
  };
  d.read = function(name) { return FS.readFile(folder + '/' + name); };
  d.write = function(name, bytes) {
    var base = String(name).split(/[\\/]/).pop();
    if (!base || base === '.' || base === '..') return null;
    FS.writeFile(folder + '/' + base, bytes);
    d.filesChanged();
    return base;
  };
  d.remove = function(name) { FS.unlink(folder + '/' + name); d.filesChanged(); };
  // A file of the folder (or at `path`) as a download.
  d.download = function(name, path) {
    var bytes = path ? FS.readFile(path) : d.read(name);
    var blob = new Blob([bytes], {type: /\.png$/i.test(name) ? 'image/png' : 'application/octet-stream'});
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(function() { URL.revokeObjectURL(a.href); }, 10000);
  };
  d.screenshot = function(path) { d.download(path.split('/').pop(), path); };
  d.note = function(line) { if (page.note) page.note(line); else console.log(line); };

  // ---- Web Serial -----------------------------------------------------------------
  // A COM port's line on a port the user picked behind the page's button: it
  // opens at the line settings the program programs, and again when they
  // change, one open at a time so that the last settings are the ones the
  // port has; a port that does not open or is lost is said once, and the
  // button offers to connect one again. The program goes on either way.
  var noop = function() {};
  var sameLine = function(a, b) {
    return a.rate === b.rate && a.bits === b.bits && a.parity === b.parity && a.stop === b.stop;
  };
  var signals = function(s) { return {dataTerminalReady: !!s.dtr, requestToSend: !!s.rts}; };
  d.serial = {
    lines: [{}, {}],
    open: function(i) {
      var l = this.lines[i];
      l.wanted = true;
      l.queue = [];
      if (page.serialWanted) page.serialWanted(i, !!navigator.serial);
    },
    name: function(i) { return 'COM' + (i + 1); },
    // Called by the page's button (a user gesture, as the browser asks).
    connect: function(i) {
      var l = this.lines[i];
      if (!navigator.serial) return Promise.reject(new Error('this browser has no Web Serial'));
      return navigator.serial.requestPort().then(function(port) {
        return d.serial.shut(i).then(function() {
          l.port = port;
          return d.serial.reopen(i);
        });
      });
    },
    // Stops reading and writing the line's port and closes it.
    shut: function(i) {
      var l = this.lines[i];
      var reader = l.reader, writer = l.writer, port = l.port;
      l.reader = l.writer = null;
      if (!reader && !writer) return Promise.resolve();
      return (reader ? reader.cancel().catch(noop) : Promise.resolve()).then(function() {
        try { if (reader) reader.releaseLock(); } catch (e) {}
        try { if (writer) writer.releaseLock(); } catch (e) {}
        return port.close().catch(noop);
      });
    },
    // Opens the port at the line's settings; a call while an open is under
    // way opens it once more after it, at the settings of then.
    reopen: function(i) {
      var l = this.lines[i];
      if (!l.port) return Promise.resolve();
      if (l.busy) { l.again = true; return l.busy; }
      var port = l.port;
      l.openedAs = null;
      var busy = l.busy = this.shut(i).then(function() {
        var s = l.openedAs = l.settings || {rate: 19200, bits: 8, parity: 0, stop: 1, dtr: 1, rts: 1};
        return port.open({baudRate: s.rate, dataBits: s.bits >= 7 ? s.bits : 8, stopBits: s.stop,
                          parity: ['none', 'odd', 'even'][s.parity]}).then(function() {
          l.writer = port.writable.getWriter();
          port.setSignals(signals(l.settings || s)).catch(noop);
          d.serial.read(i);
          d.note(d.serial.name(i) + ': the serial port is open at ' + s.rate + ' bit/s');
        });
      });
      // Settings that changed meanwhile, or another port connected meanwhile.
      var done = function() {
        l.busy = null;
        var again = l.again;
        l.again = false;
        if (l.port && (again || l.port !== port)) d.serial.reopen(i).catch(function(err) { d.serial.failed(i, err); });
      };
      busy.then(done, function() {
        if (l.port === port) l.port = null;
        done();
      });
      return busy;
    },
    // A port that did not open, at the button or at new settings.
    failed: function(i, err) {
      d.note(d.serial.name(i) + ': the glove box\'s port did not open (' + (err && err.message || err) +
             '); Connect tries again');
      if (page.serialLost) page.serialLost(i);
    },
    // The port stopped answering (unplugged): said once; Connect opens one again.
    lost: function(i, err) {
      var l = this.lines[i];
      var port = l.port;
      this.shut(i);
      if (l.port === port) l.port = null;
      d.note(d.serial.name(i) + ': the glove box\'s port was lost (' + (err && err.message || err) +
             '); Connect opens it again');
      if (page.serialLost) page.serialLost(i);
    },
    read: function(i) {
      var l = this.lines[i];
      var reader = l.reader = l.port.readable.getReader();
      var more = function() {
        reader.read().then(function(r) {
          if (r.done || l.reader !== reader) return;
          for (var k = 0; k < r.value.length; ++k) l.queue.push(r.value[k]);
          d.push([8, i]);
          more();
        }, function(err) { if (l.reader === reader) d.serial.lost(i, err); });
      };
      more();
    },
    settings: function(i, rate, bits, parity, stop, dtr, rts) {
      var l = this.lines[i];
      var s = {rate: rate, bits: bits, parity: parity, stop: stop, dtr: dtr, rts: rts};
      var old = l.settings;
      l.settings = s;
      if (!l.port) return;
      // An open under way takes the signals of then; other settings need
      // another open.
      if (l.busy) {
        if (l.openedAs && !sameLine(l.openedAs, s)) l.again = true;
        return;
      }
      if (!l.openedAs || !sameLine(l.openedAs, s)) {
        this.reopen(i).catch(function(err) { d.serial.failed(i, err); });
      } else if (!old || old.dtr !== dtr || old.rts !== rts) {
        l.port.setSignals(signals(s)).catch(noop);
      }
    },
    send: function(i, b) {
      var l = this.lines[i];
      if (!l.writer) return;
      l.out = l.out || [];
      l.out.push(b);
      if (l.out.length === 1) Promise.resolve().then(function() {
        var bytes = new Uint8Array(l.out);
        var writer = l.writer;
        l.out = [];
        if (writer) writer.write(bytes).catch(function(err) { if (l.writer === writer) d.serial.lost(i, err); });
      });
    },
    take: function(i, max) {
      var q = this.lines[i].queue || [];
      return q.splice(0, max);
    },
  };

  // ---- settings and the start ----------------------------------------------------
  // Each DESKVR_* setting comes from the address under its lower-case name.
  var settings = {};
  params.forEach(function(value, key) {
    if (key !== 'program' && key !== 'args' && /^[a-z0-9]+$/.test(key)) settings['DESKVR_' + key.toUpperCase()] = value;
  });
  var args = (params.get('args') || page.args || '').split(/\s+/).filter(function(a) { return a.length; });

  Module['noInitialRun'] = true;
  Module['preRun'] = (Module['preRun'] || []).concat([function() {
    var line = {1: [], 2: []};
    var out = function(fd) {
      return function(c) {
        if (c === null || c === undefined) return;
        if (Module['_deskvr_web_console'] && !d.endedRuntime) Module['_deskvr_web_console'](c);
        if (c === 10) {
          var text = new TextDecoder().decode(new Uint8Array(line[fd]));
          line[fd] = [];
          if (page.console) page.console(text, fd); else console.log(text);
        } else {
          line[fd].push(c);
        }
      };
    };
    FS.init(function() { return null; }, out(1), out(2));
    for (var k in settings) ENV[k] = settings[k];
    ENV['DESKVR_PROGRAM'] = program;
    FS.mkdir(folder);
    FS.mount(IDBFS, {}, folder);
    addRunDependency('deskvr-folder');
    FS.syncfs(true, function(err) {
      if (err) d.note('the browser\'s storage cannot be read (' + err + '); files last only until the page closes');
      removeRunDependency('deskvr-folder');
    });
  }]);

  // The sample worlds join the folder where the user has no file of the
  // same name; a script named in the address that is not in the folder is
  // fetched from the site.
  var prepare = function() {
    try {
      FS.readdir('/worlds').forEach(function(n) {
        if (n === '.' || n === '..') return;
        var to = folder + '/' + n;
        try { FS.stat(to); } catch (e) { FS.writeFile(to, FS.readFile('/worlds/' + n)); }
      });
    } catch (e) {}
    FS.chdir(folder);
    // A file the program closed in the folder goes to the browser's storage.
    var close = FS.close;
    FS.close = function(stream) {
      var path = stream.path;
      var r = close.apply(this, arguments);
      if (path && path.indexOf(folder + '/') === 0) d.filesChanged();
      return r;
    };
    var script = settings['DESKVR_SCRIPT'];
    if (!script) return Promise.resolve();
    try { FS.stat(script); return Promise.resolve(); } catch (e) {}
    var url = new URL(script, location.href);
    if (url.origin !== location.origin) {
      d.note('DESKVR_SCRIPT=\'' + script + '\': not in the folder, and not on this site; no script');
      return Promise.resolve();
    }
    return fetch(url).then(function(r) {
      if (!r.ok) throw new Error(r.status + ' ' + r.statusText);
      return r.arrayBuffer();
    }).then(function(buf) {
      var name = url.pathname.split('/').pop();
      FS.writeFile(folder + '/' + name, new Uint8Array(buf));
      ENV['DESKVR_SCRIPT'] = name;
    }).catch(function(err) { d.note('DESKVR_SCRIPT=\'' + script + '\': ' + err.message); });
  };

  var finished = function(status) {
    if (d.ended !== null) return;
    d.ended = status;
    d.endedAt = performance.now();
    d.endedRuntime = true;
    FS.syncfs(false, function() {
      if (page.files) page.files(d.list());
      if (page.ended) page.ended(status);
    });
  };
  Module['onExit'] = finished;
  Module['onAbort'] = function(what) { finished('abort: ' + what); };
  Module['onRuntimeInitialized'] = function() {
    prepare().then(function() {
      if (page.files) page.files(d.list());
      d.started = performance.now();
      callMain(args);
      // A main that waited returns later, when its last wait is over: then
      // the program ends as any other, through its exit handlers.
      if (Asyncify.currData) {
        Asyncify.whenDone().then(function(status) {
          try { exit(status); } catch (e) { if (!(e instanceof ExitStatus)) throw e; }
        }, function(e) { if (!(e instanceof ExitStatus)) throw e; });
      }
    });
  };
})();
