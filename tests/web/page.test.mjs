// The game in a live page, as a child's browser runs it: the canvas over the
// whole window, the loop on animation frames, hiding the page as going to
// the background, the writable folder kept in IndexedDB across a reload.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { launchBrowser, openPage, serve, setPageHidden } from './harness.mjs';

let browser, server;
before(async () => {
  server = await serve();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// The page starts the game at once (?autostart) and keeps a log of sounds.
async function startGame(page) {
  await page.evaluate(async () => {
    const game = await window.drawingSchool;
    game._ds_web_record_frame_times(1);
  });
  await page.waitForFunction(() => window.game && window.game.UTF8ToString(window.game._ds_web_scene()) !== '');
}

const scene = (page) => page.evaluate(() => window.game.UTF8ToString(window.game._ds_web_scene()));
const frameCount = (page) =>
  page.evaluate(() => JSON.parse(window.game.UTF8ToString(window.game._ds_web_frame_report())).frames.length);

test('the canvas fills any window, its pixels those of the screen', async () => {
  for (const [width, height, scale] of [[1136, 640, 1], [900, 700, 2], [640, 360, 3]]) {
    const page = await openPage(browser, server.url + '?autostart', { width, height, scale });
    await startGame(page);
    await page.waitForFunction(() => window.game && document.getElementById('canvas').width > 300);
    const box = await page.evaluate(() => {
      const c = document.getElementById('canvas');
      const r = c.getBoundingClientRect();
      return { x: r.x, y: r.y, w: r.width, h: r.height, pw: c.width, ph: c.height,
               cover: document.getElementById('cover').hidden };
    });
    assert.deepEqual({ x: box.x, y: box.y, w: box.w, h: box.h }, { x: 0, y: 0, w: width, h: height },
                     `exact fit at ${width} x ${height}: no border, no letter-box`);
    assert.deepEqual({ pw: box.pw, ph: box.ph }, { pw: width * scale, ph: height * scale },
                     `one canvas pixel per screen pixel at ratio ${scale}`);
    assert.ok(box.cover, 'the start cover is gone once the game runs');
    await page.context().close();
  }
});

test('where sound needs a gesture, the game starts at the press on Play', async () => {
  const context = await browser.newContext();
  // A browser that holds sound back until the user has touched the page
  // (the default everywhere but in these tests' browser).
  await context.addInitScript(() => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      get state() { return this.pressed ? super.state : 'suspended'; }
    };
  });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('#play:not([hidden])');
  assert.equal(await page.evaluate(() => window.game.UTF8ToString(window.game._ds_web_scene())), '',
               'no scene before the press');
  await page.click('#play');
  await page.waitForFunction(() => window.game.UTF8ToString(window.game._ds_web_scene()) === 'LoadingLayer');
  assert.ok(await page.evaluate(() => document.getElementById('cover').hidden));
  await context.close();
});

test('a hidden page stops the loop and a shown one starts it again, on the same scene', async () => {
  const page = await openPage(browser, server.url + '?autostart');
  await startGame(page);
  await page.waitForFunction(() => JSON.parse(window.game.UTF8ToString(window.game._ds_web_frame_report())).frames.length > 10);
  const before = await scene(page);
  const setHidden = (hidden) => setPageHidden(page, hidden);
  await setHidden(true);
  const stopped = await frameCount(page);
  await page.waitForTimeout(300);  // some 18 animation frames
  assert.equal(await frameCount(page), stopped, 'no frame is ticked or drawn in the background');
  await setHidden(false);
  await page.waitForFunction((n) => JSON.parse(window.game.UTF8ToString(window.game._ds_web_frame_report())).frames.length > n + 5, stopped);
  assert.equal(await scene(page), before);
  await page.context().close();
});

test('files the game writes survive a reload of the page', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url + '?autostart');
  await startGame(page);
  // Written as the game writes files: a temporary file, then a rename; and a
  // second one removed again.
  const synced = await page.evaluate(() => new Promise((resolve) => {
    const game = window.game;
    game.onDataSynced = resolve;
    game.FS.writeFile('/data/7.png.tmp-a', 'seven');
    game.FS.rename('/data/7.png.tmp-a', '/data/7.png');
    game.FS.writeFile('/data/8.png', 'eight');
    game.FS.unlink('/data/8.png');
  }));
  assert.equal(synced, true, 'written back to IndexedDB');
  await page.reload();
  await startGame(page);
  const files = await page.evaluate(() => window.game.FS.readdir('/data').filter((f) => f !== '.' && f !== '..'));
  assert.ok(files.includes('7.png'), `kept: ${files}`);
  assert.ok(!files.includes('8.png') && !files.some((f) => f.includes('.tmp')), `removed stays removed: ${files}`);
  assert.equal(await page.evaluate(() => window.game.FS.readFile('/data/7.png', { encoding: 'utf8' })), 'seven');
  await context.close();
});

// The warm-up worker plays a road of its own (saving drawings) in an
// instance of its own while the game starts; the game's store must not see
// any of it.
test('the warm-up worker runs its road to the end and leaves the saved files alone', async () => {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(server.url + '?autostart');
  await startGame(page);
  const warm = await page.evaluate(() => window.drawingSchoolWarm);
  assert.equal(warm.status, 0, `the road ran to its end: ${JSON.stringify(warm)}`);
  assert.ok(warm.saved >= 1, `the road saved drawings of its own: ${JSON.stringify(warm)}`);
  const listed = () => page.evaluate(() => window.game.FS.readdir('/data').filter((f) => f !== '.' && f !== '..').sort());
  const before = await listed();
  await page.reload();
  await startGame(page);
  assert.deepEqual(await listed(), before, 'the store holds what the game wrote, nothing of the worker');
  await context.close();
});

// A console call is slow (several ms with a test driver attached), so the
// page's log lines wait for the end of the task that logged them, here
// main(). They must not be lost or come late when the program dies: an
// abort (a second main() on the page aborts in emscripten's main loop) and
// an uncaught error print after every line logged before them.
test('log lines come out after the call that logged them, and before an abort or an uncaught error', async () => {
  for (const ending of ['none', 'abort', 'error']) {
    const context = await browser.newContext();
    await context.addInitScript(() => {
      window.printed = [];
      for (const k of ['log', 'error', 'warn']) {
        const f = console[k].bind(console);
        console[k] = (...a) => { window.printed.push(a.join(' ')); f(...a); };
      }
    });
    const page = await context.newPage();
    await page.goto(server.url + '?script');  // main() not started by the page
    const r = await page.evaluate(async (ending) => {
      const game = await window.drawingSchool;
      const at = {};
      window.addEventListener('error', (e) => { e.preventDefault(); at.error = window.printed.length; });
      await new Promise((resolve) => setTimeout(() => {
        setTimeout(resolve, 300);
        game.callMain([]);
        at.main = window.printed.length;
        if (ending === 'abort') {
          try { game.callMain([]); } catch (e) { at.abort = String(e); }
        } else if (ending === 'error') {
          throw new Error('the end of the page');
        }
      }));
      return { at, printed: window.printed };
    }, ending);
    const logged = r.printed.filter((l) => /^[DIE]\//.test(l));
    assert.ok(logged.length >= 1, `main() logs: ${r.printed.join('\n')}`);
    if (ending === 'none') {
      assert.equal(r.at.main, 0, `nothing printed inside main(): ${r.printed.join('\n')}`);
    } else if (ending === 'abort') {
      assert.match(r.at.abort, /Aborted/, 'the second main() aborts');
      const aborted = r.printed.findIndex((l) => l.startsWith('Aborted('));
      assert.ok(aborted > 0, `the abort is printed: ${r.printed.join('\n')}`);
      assert.deepEqual(r.printed.slice(aborted + 1), [], 'nothing logged before the abort comes after it');
    } else {
      assert.equal(r.at.error, r.printed.length, `every line is out when the error is reported: ${r.printed.join('\n')}`);
      assert.ok(r.at.error >= 1);
    }
    await context.close();
  }
});
