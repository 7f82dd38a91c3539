// The child's road through the live game in Chromium, by touch: the splash
// plays (and is heard), the menu comes, the wheel and the lesson list lead to
// a lesson, the lesson to colouring, and a finger paints a stroke that the
// screen shows. The frame times of the road are written to
// DS_TEST_OUT/road-frame-times.json (tick and canvas copy per scene).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, test } from 'node:test';

import { Finger, config, launchBrowser, save, screenPixels, serve, summary, waitForScene } from './harness.mjs';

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

test('splash, menu, wheel, lesson, colouring: a stroke painted by touch shows on the screen', async () => {
  const context = await browser.newContext({ viewport: { width: 1136, height: 640 }, hasTouch: true });
  const page = await context.newPage();
  const lines = [];
  page.on('console', (m) => lines.push(m.text()));
  try {
    await page.goto(server.url + '?autostart&audio-log');
    await page.waitForFunction(() => window.game && window.game._ds_web_record_frame_times);
    await page.evaluate(() => window.game._ds_web_record_frame_times(1));
    const finger = await Finger.on(page);

    // The splash, with its voices.
    await waitForScene(page, 'LoadingLayer');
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

    const report = await page.evaluate(() => JSON.parse(window.game.UTF8ToString(window.game._ds_web_frame_report())));
    const byScene = {};
    for (const [scene, tick, present] of report.frames) {
      const name = report.scenes[scene];
      (byScene[name] ||= { tick: [], present: [] }).tick.push(tick);
      byScene[name].present.push(present);
    }
    const out = {};
    for (const [name, t] of Object.entries(byScene)) out[name] = { tick: summary(t.tick), present: summary(t.present) };
    fs.writeFileSync(path.join(config.outDir, 'road-frame-times.json'), JSON.stringify(out, null, 2));
    assert.ok(Object.keys(out).length >= 5, 'frames of every scene of the road were timed');
  } catch (e) {
    e.message += '\npage log:\n' + lines.slice(-40).join('\n');
    throw e;
  } finally {
    await context.close();
  }
});
