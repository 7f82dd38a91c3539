// The browser half of the web host (linked with --js-library): the frame on
// the canvas, the pointer and page events, Web Audio, the page's answers to
// the host-activity methods. The C++ half is host/web/*.cpp; every function
// here is declared there under the same name.

mergeInto(LibraryManager.library, {
  // ---- the screen ----------------------------------------------------------

  $dsScreen: {
    canvas: null,
    ctx: null,
    frame: null,      // a canvas of the frame's size, holding the last frame
    frameCtx: null,
    // The canvas's size in CSS pixels: the screen size the view maps touches from.
    cssSize: function() {
      var r = dsScreen.canvas.getBoundingClientRect();
      return [Math.max(1, r.width), Math.max(1, r.height)];
    },
  },

  // Looks up the canvas, wires the page's events to the C++ host, and reports
  // the canvas's CSS size. False when the page has no canvas.
  ds_web_attach__deps: ['$dsScreen', '$dsLog'],
  ds_web_attach: function() {
    var canvas = Module['canvas'] || document.getElementById('canvas');
    if (!canvas) return 0;
    dsScreen.canvas = canvas;
    dsScreen.ctx = canvas.getContext('2d', { alpha: false });
    var kinds = { mouse: 1, touch: 2, pen: 3 };
    function send(phase, e) {
      var r = canvas.getBoundingClientRect();
      _ds_web_pointer(phase, kinds[e.pointerType] || 4, e.pointerId, e.clientX - r.left, e.clientY - r.top);
    }
    canvas.addEventListener('pointerdown', function(e) {
      // The mouse touches with its main button only; fingers and pens always.
      if (e.pointerType === 'mouse' && e.button !== 0) return;
      // Moves outside the canvas still belong to this touch.
      try { canvas.setPointerCapture(e.pointerId); } catch (err) {}
      e.preventDefault();
      send(0, e);
    });
    canvas.addEventListener('pointermove', function(e) { send(1, e); });
    canvas.addEventListener('pointerup', function(e) { send(2, e); });
    canvas.addEventListener('pointercancel', function(e) { send(3, e); });
    // No page menu on a long press or a right click over the game.
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    function resized() {
      var s = dsScreen.cssSize();
      _ds_web_resize(s[0], s[1]);
    }
    window.addEventListener('resize', resized);
    if (window.ResizeObserver) new ResizeObserver(resized).observe(canvas);
    document.addEventListener('visibilitychange', function() {
      var hidden = document.visibilityState === 'hidden';
      _ds_web_visibility(hidden ? 1 : 0);
      // No frames come while hidden, and a hidden page may be discarded.
      if (hidden) dsLog.flush();
    });
    resized();
    return 1;
  },

  // Draws the premultiplied, opaque RGBA frame over the whole canvas (exact
  // fit: each axis stretched on its own). The canvas's pixel buffer follows
  // its CSS size times the device pixel ratio, so the frame is scaled once,
  // straight to the screen's pixels.
  ds_web_present__deps: ['$dsScreen'],
  ds_web_present: function(pixels, width, height) {
    var s = dsScreen;
    if (!s.frame || s.frame.width !== width || s.frame.height !== height) {
      s.frame = document.createElement('canvas');
      s.frame.width = width;
      s.frame.height = height;
      s.frameCtx = s.frame.getContext('2d');
    }
    // Every frame pixel is opaque, so premultiplied and straight colour agree.
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
    s.frameCtx.putImageData(image, 0, 0);
    var css = s.cssSize(), ratio = window.devicePixelRatio || 1;
    var w = Math.max(1, Math.round(css[0] * ratio)), h = Math.max(1, Math.round(css[1] * ratio));
    if (s.canvas.width !== w || s.canvas.height !== h) {
      s.canvas.width = w;
      s.canvas.height = h;
    }
    s.ctx.imageSmoothingEnabled = true;
    s.ctx.imageSmoothingQuality = 'high';
    s.ctx.drawImage(s.frame, 0, 0, w, h);
  },

  // Asks for one call of _ds_web_after_frame once the browser has the frame:
  // a message is handled after the animation frame's task has ended, so the
  // work it starts does not hold the frame back (a timer would be clamped
  // to 4 ms and more).
  $dsAfterFrame: { channel: null, asked: false },
  ds_web_ask_after_frame__deps: ['$dsAfterFrame', '$dsLog'],
  ds_web_ask_after_frame: function() {
    var a = dsAfterFrame;
    if (!a.channel) {
      a.channel = new MessageChannel();
      a.channel.port1.onmessage = function() {
        a.asked = false;
        // The log last: the frame's lines and those of the work after it.
        try {
          _ds_web_after_frame();
        } finally {
          dsLog.flush();
        }
      };
    }
    if (a.asked) return;
    a.asked = true;
    a.channel.port2.postMessage(0);
  },

  // ---- the log (web_log.h) ---------------------------------------------------

  // Lines waiting for the console, in order: [fd, text], fd 1 for console.log
  // (the program's stdout), 2 for console.error (stderr), as they would have
  // been printed. Everything printed straight (printf, emscripten's own
  // messages) writes the queue out first, so the order holds across both.
  $dsLog__postset: 'dsLog.install();',
  $dsLog: {
    lines: [],
    bytes: 0,
    // Past this the queue is written out at once (a run of lines in one frame).
    maxLines: 256,
    maxBytes: 65536,
    write: null,  // [, stdout, stderr]: the page's print functions
    flush: function() {
      var q = dsLog.lines;
      if (!q.length) return;
      dsLog.lines = [];
      dsLog.bytes = 0;
      for (var i = 0; i < q.length; ++i) dsLog.write[q[i][0]](q[i][1]);
    },
    install: function() {
      var print = out, printErr = err;
      dsLog.write = [null, print, printErr];
      // An abort (std::abort, a failed assert, terminate) prints its message
      // through err too: the lines logged before it come first.
      out = function(text) { dsLog.flush(); print(text); };
      err = function(text) { dsLog.flush(); printErr(text); };
      // For a caller whose call into the game may throw (a trap).
      Module['flushLog'] = dsLog.flush;
      if (typeof window === 'object') {
        // A trap or an exception out of a frame or an event handler.
        window.addEventListener('error', dsLog.flush);
        window.addEventListener('pagehide', dsLog.flush);
      }
    },
  },

  ds_web_log_line__deps: ['$dsLog', 'ds_web_ask_after_frame'],
  ds_web_log_line: function(fd, text) {
    var parts = UTF8ToString(text).split('\n');
    for (var i = 0; i < parts.length; ++i) {
      dsLog.lines.push([fd === 1 ? 1 : 2, parts[i]]);
      dsLog.bytes += parts[i].length;
    }
    if (dsLog.lines.length > dsLog.maxLines || dsLog.bytes > dsLog.maxBytes) dsLog.flush();
    else _ds_web_ask_after_frame();
  },

  ds_web_log_flush__deps: ['$dsLog'],
  ds_web_log_flush: function() { dsLog.flush(); },

  // ---- the packed assets ----------------------------------------------------

  // The file system resolves a path afresh on every call (splitting,
  // filtering and joining it: a few hundred bytes of garbage each), and a
  // picture's read makes several calls: the collections that garbage set off
  // cost frames several milliseconds. Paths into the packed assets, which
  // nothing changes while the game runs, are resolved once and remembered
  // (all of them when the folder is listed at start: a first lookup runs
  // the file system's JavaScript cold, a few hundred microseconds in a
  // frame); a node of theirs leaving the file system forgets them all.
  $dsFsPaths__postset: 'dsFsPaths.install();',
  $dsFsPaths: {
    prefix: '/app/res/',
    found: null,  // key -> what the file system's lookup gave
    last: null,   // the node ds_web_packed_size found
    install: function() {
      dsFsPaths.found = new Map();
      var resolve = FS.lookupPath, remove = FS.hashRemoveNode;
      FS.lookupPath = function(path, opts) {
        var key = null;
        if (typeof path === 'string' && path.startsWith(dsFsPaths.prefix) && !(opts && opts.parent)) {
          key = (opts && opts.follow ? 'f' : 'n') + path;
          var hit = dsFsPaths.found.get(key);
          if (hit) return hit;
        }
        var result = resolve(path, opts);
        if (key && result.node) dsFsPaths.found.set(key, result);
        return result;
      };
      FS.hashRemoveNode = function(node) {
        // A saved drawing's rename leaves the writable folder: that keeps them.
        if ((FS.getPath(node) + '/').startsWith(dsFsPaths.prefix)) dsFsPaths.found.clear();
        return remove(node);
      };
    },
    // What a lookup of the plain path `path` gives for `node` (a packed tree
    // has no links: followed or not, the same).
    remember: function(path, node) {
      if (!path.startsWith(dsFsPaths.prefix)) return;
      var result = { path: path, node: node };
      dsFsPaths.found.set('f' + path, result);
      dsFsPaths.found.set('n' + path, result);
    },
  },

  // The packed file at the full path `path`, looked up among the paths
  // remembered above: its size, or -1 when it is none of them (the caller
  // then reads it through the file system, which says why not). Its node is
  // kept for ds_web_packed_copy, which the caller makes next. Two calls in
  // place of the file system's open, fstat, reads and close.
  ds_web_packed_size__deps: ['$dsFsPaths'],
  ds_web_packed_size: function(path) {
    var hit = dsFsPaths.found.get('f' + UTF8ToString(path));
    dsFsPaths.last = hit && FS.isFile(hit.node.mode) && hit.node.contents ? hit.node : null;
    return dsFsPaths.last ? dsFsPaths.last.usedBytes : -1;
  },
  // The first `size` bytes of the file ds_web_packed_size found, to `into`;
  // the bytes copied.
  ds_web_packed_copy__deps: ['$dsFsPaths', '$MEMFS'],
  ds_web_packed_copy: function(into, size) {
    var node = dsFsPaths.last;
    dsFsPaths.last = null;
    if (!node) return 0;
    var data = MEMFS.getFileDataAsTypedArray(node);
    var n = Math.min(size, data.length);
    HEAPU8.set(data.subarray(0, n), into);
    return n;
  },

  // The regular files under `folder` (of the in-memory file system the data
  // file is unpacked into), relative to it, one per line, in memory the
  // caller frees; null when the folder is missing. Walked in JavaScript: the
  // same through the program's file calls would be a call per folder and file.
  ds_web_packed_files__deps: ['$dsFsPaths'],
  ds_web_packed_files: function(folder) {
    var root;
    try {
      root = FS.lookupPath(UTF8ToString(folder), { follow: true }).node;
    } catch (e) {
      return 0;
    }
    if (!FS.isDir(root.mode)) return 0;
    // Node by node, as the file system itself lists a folder: no path is
    // resolved (and no garbage made) per file.
    var names = [];
    var rootPath = FS.getPath(root) + '/';
    var walk = function(dir, prefix) {
      var entries = dir.node_ops.readdir(dir);
      for (var i = 0; i < entries.length; ++i) {
        var name = entries[i];
        if (name === '.' || name === '..') continue;
        var node = FS.lookupNode(dir, name);
        if (FS.isLink(node.mode)) continue;
        dsFsPaths.remember(rootPath + prefix + name, node);
        if (FS.isDir(node.mode)) walk(node, prefix + name + '/');
        else if (FS.isFile(node.mode)) names.push(prefix + name);
      }
    };
    walk(root, '');
    var text = names.join('\n');
    var size = lengthBytesUTF8(text) + 1;
    var buffer = _malloc(size);
    if (buffer) stringToUTF8(text, buffer, size);
    return buffer;
  },

  // ---- the host activity's methods, answered by the page -------------------

  // The browser's language ("de-AT" -> "de_AT", as a phone reports it).
  ds_web_language: function(buffer, size) {
    var lang = (navigator.languages && navigator.languages[0]) || navigator.language || 'en';
    stringToUTF8(String(lang).replace('-', '_'), buffer, size);
  },

  // Opens a web address (already checked to be http or https) in a new tab.
  ds_web_open_url: function(url) {
    var w = window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
    if (Module['onOpenUrl']) Module['onOpenUrl'](UTF8ToString(url), !!w);
  },

  // ---- sound ---------------------------------------------------------------

  $dsAudio: {
    context: null,
    decoded: {},   // full path -> { buffer, failed, waiting: [callbacks] }
    effects: {},   // id -> voice
    music: null,   // voice
    musicVolume: 1,

    ctx: function() {
      if (!dsAudio.context) {
        var C = window.AudioContext || window.webkitAudioContext;
        if (!C) return null;
        dsAudio.context = new C();
        // Browsers start sound only after the user's first gesture.
        var wake = function() {
          if (dsAudio.context.state !== 'running' && document.visibilityState !== 'hidden') dsAudio.context.resume();
        };
        ['pointerdown', 'keydown', 'touchend'].forEach(function(t) { window.addEventListener(t, wake, true); });
      }
      return dsAudio.context;
    },

    // Calls done(buffer or null) once the file is decoded; false when the
    // file cannot be read at all.
    load: function(path, done) {
      var entry = dsAudio.decoded[path];
      if (!entry) {
        var bytes;
        try {
          bytes = FS.readFile(path);
        } catch (e) {
          return false;
        }
        var ctx = dsAudio.ctx();
        if (!ctx) return false;
        entry = dsAudio.decoded[path] = { buffer: null, failed: false, waiting: [] };
        var copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
        ctx.decodeAudioData(copy).then(function(buffer) {
          entry.buffer = buffer;
        }, function() {
          entry.failed = true;
          err('audio: cannot decode ' + path);
        }).then(function() {
          var w = entry.waiting;
          entry.waiting = [];
          w.forEach(function(f) { f(entry.buffer); });
        });
      }
      if (entry.failed) return false;
      if (done) {
        if (entry.buffer) done(entry.buffer);
        else entry.waiting.push(done);
      }
      return true;
    },

    // A voice: one buffer played through a gain (and a pan), which can be
    // paused (it remembers where) and resumed. state: waiting (for its
    // buffer), playing, paused, done.
    voice: function(path, loop, rate, pan, volume, onEnd) {
      var v = { path: path, loop: loop, rate: rate, state: 'waiting', pausedWhileWaiting: false,
                buffer: null, source: null, startedAt: 0, offset: 0, gain: null, panner: null };
      var ctx = dsAudio.ctx();
      v.gain = ctx.createGain();
      v.gain.gain.value = volume;
      var out = v.gain;
      if (pan && ctx.createStereoPanner) {
        v.panner = ctx.createStereoPanner();
        v.panner.pan.value = Math.max(-1, Math.min(1, pan));
        v.gain.connect(v.panner);
        out = v.panner;
      }
      out.connect(ctx.destination);
      v.start = function() {
        var src = ctx.createBufferSource();
        src.buffer = v.buffer;
        src.loop = v.loop;
        src.playbackRate.value = v.rate;
        src.connect(v.gain);
        src.onended = function() {
          if (v.source !== src) return;  // stopped or paused on purpose
          v.source = null;
          v.state = 'done';
          if (onEnd) onEnd(v);
        };
        v.source = src;
        v.startedAt = ctx.currentTime;
        src.start(0, v.offset);
        v.state = 'playing';
        // The page (or a test) may keep a list of what has sounded.
        if (Module['audioLog']) Module['audioLog'].push({ path: v.path, at: ctx.currentTime, state: ctx.state });
      };
      v.position = function() {
        var p = v.offset + (ctx.currentTime - v.startedAt) * v.rate;
        var d = v.buffer ? v.buffer.duration : 0;
        return v.loop && d > 0 ? p % d : Math.min(p, d);
      };
      v.halt = function() {
        if (!v.source) return;
        var src = v.source;
        v.source = null;
        try { src.stop(); } catch (e) {}
        src.disconnect();
      };
      v.pause = function() {
        if (v.state === 'waiting') v.pausedWhileWaiting = true;
        if (v.state !== 'playing') return;
        v.offset = v.position();
        v.halt();
        v.state = 'paused';
      };
      v.resume = function() {
        if (v.state === 'waiting') v.pausedWhileWaiting = false;
        if (v.state === 'paused') v.start();
      };
      v.stop = function() {
        v.halt();
        v.state = 'done';
        v.gain.disconnect();
        if (v.panner) v.panner.disconnect();
      };
      var ok = dsAudio.load(path, function(buffer) {
        if (v.state !== 'waiting') return;  // stopped before its sound was ready
        if (!buffer) { v.state = 'done'; return; }
        v.buffer = buffer;
        if (v.pausedWhileWaiting) v.state = 'paused';
        else v.start();
      });
      if (!ok) {
        v.stop();
        return null;
      }
      return v;
    },
  },

  // The page hidden (the app in the background): the whole sound stops where
  // it is, and goes on from there when the page is shown again. Suspending
  // the context keeps each voice's own state (an effect the game paused stays
  // paused), and its clock, which the voices' positions follow, stands still.
  ds_audio_set_suspended__deps: ['$dsAudio'],
  ds_audio_set_suspended: function(suspended) {
    var ctx = dsAudio.context;
    if (!ctx || ctx.state === 'closed') return;
    (suspended ? ctx.suspend() : ctx.resume()).catch(function(e) {
      err('audio: cannot ' + (suspended ? 'suspend' : 'resume') + ' the sound: ' + e);
    });
  },

  ds_audio_play_music__deps: ['$dsAudio'],
  ds_audio_play_music: function(path, loop) {
    if (dsAudio.music) dsAudio.music.stop();
    dsAudio.music = dsAudio.voice(UTF8ToString(path), !!loop, 1, 0, dsAudio.musicVolume, null);
    return dsAudio.music ? 1 : 0;
  },
  ds_audio_stop_music__deps: ['$dsAudio'],
  ds_audio_stop_music: function() {
    if (dsAudio.music) dsAudio.music.stop();
    dsAudio.music = null;
  },
  ds_audio_pause_music__deps: ['$dsAudio'],
  ds_audio_pause_music: function() { if (dsAudio.music) dsAudio.music.pause(); },
  ds_audio_resume_music__deps: ['$dsAudio'],
  ds_audio_resume_music: function() { if (dsAudio.music) dsAudio.music.resume(); },
  // Started and not stopped or finished; paused music counts as playing.
  ds_audio_music_playing__deps: ['$dsAudio'],
  ds_audio_music_playing: function() {
    return dsAudio.music && dsAudio.music.state !== 'done' ? 1 : 0;
  },
  ds_audio_music_volume__deps: ['$dsAudio'],
  ds_audio_music_volume: function(volume) {
    dsAudio.musicVolume = volume;
    if (dsAudio.music) dsAudio.music.gain.gain.value = volume;
  },

  ds_audio_preload__deps: ['$dsAudio'],
  ds_audio_preload: function(path) { return dsAudio.load(UTF8ToString(path), null) ? 1 : 0; },
  ds_audio_unload__deps: ['$dsAudio'],
  ds_audio_unload: function(path) { delete dsAudio.decoded[UTF8ToString(path)]; },

  ds_audio_play_effect__deps: ['$dsAudio'],
  ds_audio_play_effect: function(id, path, loop, pitch, pan, volume) {
    var v = dsAudio.voice(UTF8ToString(path), !!loop, pitch > 0 ? pitch : 1, pan, volume, function() {
      if (dsAudio.effects[id] === v) delete dsAudio.effects[id];
    });
    if (!v) return 0;
    dsAudio.effects[id] = v;
    return 1;
  },
  ds_audio_pause_effect__deps: ['$dsAudio'],
  ds_audio_pause_effect: function(id) { if (dsAudio.effects[id]) dsAudio.effects[id].pause(); },
  ds_audio_resume_effect__deps: ['$dsAudio'],
  ds_audio_resume_effect: function(id) { if (dsAudio.effects[id]) dsAudio.effects[id].resume(); },
  ds_audio_stop_effect__deps: ['$dsAudio'],
  ds_audio_stop_effect: function(id) {
    var v = dsAudio.effects[id];
    if (!v) return;
    delete dsAudio.effects[id];
    v.stop();
  },
  ds_audio_effect_volume__deps: ['$dsAudio'],
  ds_audio_effect_volume: function(id, volume) {
    if (dsAudio.effects[id]) dsAudio.effects[id].gain.gain.value = volume;
  },
  ds_audio_effect_active__deps: ['$dsAudio'],
  ds_audio_effect_active: function(id) {
    var v = dsAudio.effects[id];
    return v && v.state !== 'done' ? 1 : 0;
  },
});
