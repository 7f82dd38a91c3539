// The child's road through the live game in Chromium, by touch: the splash
// plays (and is heard), the menu comes, the wheel and the lesson list lead to
// a lesson, the lesson to colouring, a finger paints a stroke that the screen
// shows while the drawing sound pauses and resumes with the finger, and
// "save" keeps the picture. The page is closed and opened again:
// the menu's store and developer buttons open their pages in new tabs, the
// gallery shows the drawing; deleted there, it is gone after the next
// opening too. The frame times of the road are written to
// DS_TEST_OUT/road-frame-times.json (per scene: tick, canvas copy, the work
// after the frame, the time between animation frames).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import {
  Finger, audioSources, config, decodePng, launchBrowser, listenToAudio, save, sceneOf, screenPixels, serve, storedFile,
  storedFiles, summary, waitForScene,
} from './harness.mjs';

let browser, server;
before(async () => {
  server = await serve();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

const differs = (a, b) => Math.abs(a[0] - b[0]) + Math.abs(a[1] - b[1]) + Math.abs(a[2] - b[2]) > 60;

const STORE_PAGE = 'https://play.google.com/store/apps/details?id=org.tumblenook.drawingschool';
const DEVELOPER_PAGE = 'https://play.google.com/store/apps/developer?id=Tumble+Nook';
const DRAWING = /^\/data\/\d+\.png$/;
const drawingsIn = (files) => Object.keys(files).filter((f) => DRAWING.test(f));

// Frame times of a page's frames so far, added to `into`: { scene: { tick: [],
// present: [], after: [], interval: [] } } (interval: from one animation
// frame to the next, 0 where unknown, left out).
async function collectFrameTimes(page, into) {
  const report = await page.evaluate(() => JSON.parse(window.game.UTF8ToString(window.game._ds_web_frame_report())));
  for (const [scene, tick, present, after, interval] of report.frames) {
    const t = (into[report.scenes[scene]] ||= { tick: [], present: [], after: [], interval: [] });
    t.tick.push(tick);
    t.present.push(present);
    t.after.push(after);
    if (interval > 0) t.interval.push(interval);
  }
}

// A new page of the game in the same browser context (its IndexedDB kept),
// on its splash, recording frame times.
async function openGame(context, lines) {
  const page = await context.newPage();
  page.on('console', (m) => lines.push(m.text()));
  await page.goto(server.url + '?autostart&audio-log');
  await page.waitForFunction(() => window.game && window.game._ds_web_record_frame_times);
  await page.evaluate(() => window.game._ds_web_record_frame_times(1));
  await waitForScene(page, 'LoadingLayer');
  return page;
}

test('splash, menu, wheel, lesson, colouring: a stroke painted by touch, saved, in the gallery after reopening', async () => {
  const context = await browser.newContext({ viewport: { width: 1136, height: 640 }, hasTouch: true });
  // The pages the game opens in new tabs, answered here (the test has no network).
  await context.route(/^https:/, (route) => route.fulfill({ contentType: 'text/html', body: 'page' }));
  await listenToAudio(context);
  const lines = [];
  const times = {};
  try {
    let page = await openGame(context, lines);
    const finger = await Finger.on(page);

    // The splash, with its voices.
    await page.waitForFunction(() => window.game.audioLog.length > 0, null, { timeout: 5000 })
      .catch(() => assert.fail('the splash played no sound'));
    const heard = await page.evaluate(() => window.game.audioLog.map((s) => s.path));
    assert.ok(heard.every((p) => p.startsWith('/app/res/')), `sounds from the packed assets: ${heard}`);
    assert.ok((await page.evaluate(() => window.game.audioLog.every((s) => s.state === 'running'))),
              'the sound context was running');

    // The menu after the splash's 6 s; the wheel; its front picture; lesson 1.
    await waitForScene(page, 'HelloWorld', 12000);
    await page.waitForTimeout(300);
    await finger.tapNode('iearnDrawing');
    await waitForScene(page, 'SelectScene_1');
    await page.waitForTimeout(400);
    await finger.tap(568, 350);
    await waitForScene(page, 'SelectScene_2');
    await page.waitForTimeout(400);
    await finger.tapNode('iearnDrawing/1/1');
    await waitForScene(page, 'IearnDrawingScene');
    await page.waitForTimeout(500);
    await finger.tapNode('coloring');
    await waitForScene(page, 'ColourAndFreeDrawingScene');
    await page.waitForTimeout(600);

    // A stroke across the top of the sun's face (lesson 1's picture), above the eyes.
    const before = await screenPixels(page);
    const from = { x: 524, y: 420 }, to = { x: 612, y: 420 };
    await finger.drag(from, to);
    await page.waitForTimeout(300);
    const afterStroke = await screenPixels(page);
    save('road-before-stroke.png', before.png);
    save('road-after-stroke.png', afterStroke.png);
    let painted = 0;
    for (let x = from.x + 8; x <= to.x - 8; x += 8) painted += differs(before.at(x, from.y), afterStroke.at(x, from.y));
    assert.ok(painted === 10, `the stroke shows along its path (${painted} of 10 points changed)`);
    for (const [x, y] of [[568, 340], [568, 250], [300, 120], [900, 500]]) {
      assert.ok(!differs(before.at(x, y), afterStroke.at(x, y)), `nothing changed away from the stroke, at (${x}, ${y})`);
    }

    // The drawing sound: one looping voice, paused while the finger rests and
    // resumed where it was when it moves (each resume a new source of the
    // same sound, started at the point the last one reached).
    const draws = (await audioSources(page)).filter((s) => s.path.endsWith('sounds/draw.mp3'));
    assert.ok(draws.length >= 2 && draws.every((d) => d.loop), `the drawing sound loops: ${JSON.stringify(draws)}`);
    assert.ok(draws.every((d) => d.stopped), 'and rests with the finger');
    // The audio clock runs on its own thread: between the page's reading of
    // it (at start and at pause) and this listener's, it may step a few
    // render quanta on a loaded machine (9 ms seen), so allow 30 ms; a resume
    // from the start or at a wrong point is far off that.
    for (let i = 1; i < draws.length; ++i) {
      const p = draws[i - 1], reached = (p.offset + (p.stoppedAt - p.startedAt) * p.rate) % p.duration;
      assert.ok(Math.abs(draws[i].offset - reached) < 0.03,
                `resumed at ${draws[i].offset.toFixed(3)} s, where it paused (${reached.toFixed(3)} s)`);
    }
    assert.ok(draws[draws.length - 1].offset > 0, 'a resume goes on, not from the start');

    // "save": the shutter, then the menu; the picture is in IndexedDB.
    await finger.tapNode('save');
    await waitForScene(page, 'HelloWorld');
    await page.waitForFunction(() => window.game.audioLog.some((s) => s.path.endsWith('sounds/photo.mp3')), null,
                               { timeout: 3000 }).catch(() => assert.fail('"save" made no sound'));
    let drawings = [];
    for (const until = Date.now() + 5000; !drawings.length && Date.now() < until; await page.waitForTimeout(100)) {
      drawings = drawingsIn(await storedFiles(page));
    }
    assert.equal(drawings.length, 1, `the saved picture is written back to IndexedDB: ${JSON.stringify(await storedFiles(page))}`);
    const [drawing] = drawings;
    const kept = await decodePng(page, await storedFile(page, drawing));
    save('road-saved.png', await storedFile(page, drawing));
    assert.deepEqual([kept.width, kept.height], [1136, 640], 'the whole screen is kept');
    const keptAt = (x, y) => { const i = 4 * ((640 - y) * kept.width + x); return kept.data.slice(i, i + 3); };
    const strokeAt = { x: 568, y: from.y };
    assert.ok(!differs(keptAt(strokeAt.x, strokeAt.y), afterStroke.at(strokeAt.x, strokeAt.y)) &&
              differs(keptAt(strokeAt.x, strokeAt.y), before.at(strokeAt.x, strokeAt.y)),
              'the kept picture holds the stroke');
    await collectFrameTimes(page, times);

    // Closed and opened again (the saved count and picture loaded from IndexedDB): the gallery shows it.
    await page.close();
    page = await openGame(context, lines);
    const finger2 = await Finger.on(page);
    await waitForScene(page, 'HelloWorld', 12000);
    await page.waitForTimeout(300);

    // On the way: the menu's store and developer buttons open their pages in new tabs.
    for (const [button, url] of [['praise', STORE_PAGE], ['link', DEVELOPER_PAGE]]) {
      const opened = context.waitForEvent('page', { timeout: 5000 });
      await finger2.tapNode(button);
      const tab = await opened.catch(() => assert.fail(`"${button}" opened no tab`));
      await tab.waitForLoadState();
      assert.equal(tab.url(), url, `"${button}" opens its page`);
      await tab.close();
      assert.equal(await sceneOf(page), 'HelloWorld', 'the game stays at the menu');
    }
    await finger2.tapNode('photo');
    await waitForScene(page, 'PhotoScene');
    await page.waitForTimeout(500);
    const gallery = await screenPixels(page);
    save('road-gallery.png', gallery.png);
    for (let x = from.x + 8; x <= to.x - 8; x += 8) {
      assert.ok(!differs(gallery.at(x, from.y), afterStroke.at(x, from.y)), `the gallery shows the stroke at (${x}, ${from.y})`);
    }
    for (const [x, y] of [[568, 340], [568, 250]]) {
      assert.ok(!differs(gallery.at(x, y), afterStroke.at(x, y)), `and the picture around it, at (${x}, ${y})`);
    }

    // Deleted in the gallery: its page goes, and its file from IndexedDB.
    await finger2.tapNode('delete');
    await page.waitForFunction(() => !window.game.ccall('ds_web_find_node', 'number', ['string'], ['delete']), null,
                               { timeout: 3000 }).catch(() => assert.fail('the page of the deleted drawing stayed'));
    for (const until = Date.now() + 5000; drawingsIn(await storedFiles(page)).length && Date.now() < until;) {
      await page.waitForTimeout(100);
    }
    assert.deepEqual(drawingsIn(await storedFiles(page)), [], 'the deleted drawing is gone from IndexedDB');
    await collectFrameTimes(page, times);
    await page.close();

    // Opened once more: the game's folder, as loaded from IndexedDB before
    // the game starts, has no drawing (the page's game not started: ?script).
    page = await context.newPage();
    await page.goto(server.url + '?script');
    const files = await page.evaluate(async () => {
      const game = await window.drawingSchool;
      return game.FS.readdir('/data').filter((f) => f !== '.' && f !== '..');
    });
    assert.ok(files.length > 0 && !files.some((f) => /^\d+\.png$/.test(f)),
              `the folder is loaded (the settings), without the deleted drawing: ${files}`);
    await page.close();

    const out = {};
    for (const [name, t] of Object.entries(times)) {
      out[name] = { tick: summary(t.tick), present: summary(t.present), after: summary(t.after), interval: summary(t.interval) };
    }
    fs.writeFileSync(path.join(config.outDir, 'road-frame-times.json'), JSON.stringify(out, null, 2));
    assert.ok(Object.keys(out).length >= 7, `frames of every scene of the road were timed: ${Object.keys(out)}`);
  } catch (e) {
    e.message += '\npage log:\n' + lines.slice(-40).join('\n');
    throw e;
  } finally {
    await context.close();
  }
});
