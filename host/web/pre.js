// Runs before the game (linked with --pre-js): the writable folder on
// IndexedDB. It is loaded before main() may start, and written back after
// every change to it, so a saved drawing survives closing the page.
//
// The game replaces files atomically (a temporary file, then a rename) and
// removes them with unlink, so watching rename, unlink and the close of a
// file written in place sees every finished change. Changes within one call
// into the game are written back together, once it has returned.
//
// The warm-up worker's instance (warmup.js sets `warmup`) keeps no files: it
// must never read or write the game's store.
Module['dataDir'] = Module['dataDir'] || '/data';
Module['preRun'] = [].concat(Module['preRun'] || [], function() {
  if (Module['warmup']) return;
  var dir = Module['dataDir'];
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  var inside = function(path) { return typeof path === 'string' && path.indexOf(dir + '/') === 0; };
  var syncing = false, again = false, scheduled = false;
  var writeBack = function() {
    scheduled = false;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function(e) {
      syncing = false;
      if (e) err('data: cannot write the saved files back to IndexedDB: ' + e);
      if (Module['onDataSynced']) Module['onDataSynced'](!e);
      if (again) { again = false; writeBack(); }
    });
  };
  var changed = function(path) {
    if (!inside(path) || scheduled) return;
    scheduled = true;
    setTimeout(writeBack, 0);
  };
  Module['flushData'] = writeBack;
  var rename = FS.rename, unlink = FS.unlink, close = FS.close;
  FS.rename = function(from, to) { rename(from, to); changed(to); };
  FS.unlink = function(path) { unlink(path); changed(path); };
  FS.close = function(stream) {
    var path = stream && stream.path, wrote = stream && (stream.flags & 3) !== 0;  // O_WRONLY or O_RDWR
    close(stream);
    if (wrote) changed(path);
  };
  addRunDependency('ds-data');
  FS.syncfs(true, function(e) {
    if (e) err('data: cannot read the saved files from IndexedDB (starting without them): ' + e);
    removeRunDependency('ds-data');
  });
});
