// The warm-up worker (index.html starts it once the game's module is ready):
// a second instance of the game runs host/web/warmup.txt headless, in
// virtual time, and the worker says when it is done.
//
// Chromium compiles WebAssembly lazily: the first call of a function
// compiles it with a quick compiler whose code is slow, and only functions
// that turn out hot are optimised. Without this, the first frame of each
// scene runs cold code (the lesson's first frame took ~100 ms where the
// desktop takes ~25). Instances of one module share its compiled code (the
// page sends its module here), so what runs hot here is optimised for the
// game as well.
//
// The instance is the worker's own: its own memory and files (the packed
// assets; no IndexedDB: pre.js leaves the writable folder alone when
// `warmup` is set), headless sound, nothing drawn on the page. The page
// ends the worker when it is done, which frees all of it.
importScripts('game.js');
var startedAt = performance.now();
// Chromium optimises hot functions on background threads, and ending the
// worker drops what is still being compiled: after its road the worker
// waits this long before it says it is done (without it, the colouring
// scene's strokes still ran unoptimised code in the page: frames of 3-5 ms
// where they take 0.5-1).
var settleMs = 500;
// The page sends the game's compiled module: this instance shares its code.
onmessage = function(message) {
  onmessage = null;
  var module = message.data.module;
  createDrawingSchool({
    warmup: true,
    print: function() {},
    printErr: function() {},
    instantiateWasm: function(imports, receive) {
      WebAssembly.instantiate(module, imports).then(function(instance) { receive(instance, module); }, function(e) {
        postMessage({ done: true, error: String(e), ms: performance.now() - startedAt });
      });
      return {};
    },
  }).then(function(game) {
    return fetch('warmup.txt').then(function(r) {
      if (!r.ok) throw new Error('warmup.txt: ' + r.status);
      return r.text();
    }).then(function(script) {
      game.FS.mkdirTree('/warmup');
      game.FS.writeFile('/warmup/road.txt', script);
      var status = game.ccall('ds_web_run_script', 'number', ['string', 'string', 'string', 'number'],
                              ['/warmup/road.txt', '/warmup/out', '', 0]);
      // The drawings the road saved (into the instance's own files), for the tests.
      var saved = game.FS.analyzePath('/warmup/out/data').exists
        ? game.FS.readdir('/warmup/out/data').filter(function(f) { return /\.png$/.test(f); }).length : 0;
      setTimeout(function() {
        postMessage({ done: true, status: status, saved: saved, ms: performance.now() - startedAt });
      }, settleMs);
    });
  }).catch(function(e) {
    postMessage({ done: true, error: String(e), ms: performance.now() - startedAt });
  });
};
