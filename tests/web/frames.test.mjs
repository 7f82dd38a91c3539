// The web build paints the same frames as the desktop: one touch script,
// run in virtual time by the desktop program and inside Chromium, must give
// the same scene changes and byte-identical shots.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, test } from 'node:test';

import { config, decodePng, launchBrowser, runScriptInPage, runScriptOnDesktop, save, serve } from './harness.mjs';

const ROAD = fs.readFileSync(new URL('./road.txt', import.meta.url), 'utf8');

let browser, server;
before(async () => {
  server = await serve();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.close();
});

// With the page's warm-up worker running beside it, as in the game's page:
// the code it makes hot is the game's code too.
test('a scripted road paints the same frames in the browser as on the desktop', async () => {
  const desktop = runScriptOnDesktop(ROAD, 'frames-desktop');
  assert.equal(desktop.status, 0, `the desktop run failed:\n${desktop.lines.join('\n')}`);
  const web = await runScriptInPage(browser, server.url, ROAD, { warm: 'parallel' });
  assert.equal(web.status, 0, `the web run failed:\n${web.lines.join('\n')}`);
  assert.equal(web.warm?.status, 0, `the warm-up worker ran its road: ${JSON.stringify(web.warm)}`);

  const scenes = (lines) => lines.filter((l) => l.startsWith('scene: '));
  assert.deepEqual(scenes(web.lines), scenes(desktop.lines), 'the same scenes, in the same order');
  assert.ok(scenes(desktop.lines).length >= 2, 'the road changes scenes');

  assert.equal(Object.keys(desktop.shots).length, 6);
  await assertSameShots(desktop, web);
});

// The wheel's cards turn as they move: the general (turned and scaled)
// picture path, which the road above hardly draws.
test('the wheel turning paints the same frames in the browser as on the desktop', async () => {
  const script = 'wait 0.5\nopen-menu\nwait 0.5\ntap 372 300\nwait 0.5\ntap 732 92\nwait 0.1\nshot turning-1.png\n' +
                 'wait 0.15\nshot turning-2.png\ntap 410 92\nwait 0.05\nshot turning-back.png\n';
  const desktop = runScriptOnDesktop(script, 'frames-wheel-desktop');
  assert.equal(desktop.status, 0, `the desktop run failed:\n${desktop.lines.join('\n')}`);
  const web = await runScriptInPage(browser, server.url, script);
  assert.equal(web.status, 0, `the web run failed:\n${web.lines.join('\n')}`);
  assert.ok(web.lines.includes('scene: SelectScene_1'), `the wheel opened:\n${web.lines.join('\n')}`);
  assert.equal(Object.keys(desktop.shots).length, 3);
  await assertSameShots(desktop, web);
});

// The same shots, byte for byte; otherwise how far apart they are, both kept for a look.
async function assertSameShots(desktop, web) {
  const names = Object.keys(desktop.shots).sort();
  assert.deepEqual(Object.keys(web.shots).sort(), names, 'the same shots');
  const page = await browser.newPage();
  try {
    for (const name of names) {
      if (web.shots[name].equals(desktop.shots[name])) continue;
      const a = await decodePng(page, desktop.shots[name]);
      const b = await decodePng(page, web.shots[name]);
      let differing = 0, first = -1;
      for (let i = 0; i < a.data.length; i += 4) {
        if (a.data[i] !== b.data[i] || a.data[i + 1] !== b.data[i + 1] || a.data[i + 2] !== b.data[i + 2] ||
            a.data[i + 3] !== b.data[i + 3]) {
          if (first < 0) first = i / 4;
          ++differing;
        }
      }
      const kept = [save('desktop-' + name, desktop.shots[name]), save('web-' + name, web.shots[name])];
      assert.fail(`${name}: ${differing} pixels differ (first at x ${first % a.width}, y ${Math.floor(first / a.width)}); ` +
                  `see ${kept.join(' and ')}`);
    }
  } finally {
    await page.close();
  }
}

test('a malformed script fails in the browser as it does on the desktop', async () => {
  const bad = 'wait 1\njump 3\n';
  const desktop = runScriptOnDesktop(bad, 'frames-bad');
  const web = await runScriptInPage(browser, server.url, bad);
  assert.equal(desktop.status, 2);
  assert.equal(web.status, 2);
  const why = (lines) => lines.find((l) => l.includes('line 2'));
  assert.ok(why(web.lines), `the web run names the line:\n${web.lines.join('\n')}`);
});

test('a broken scene file is reported, and the page lives on', async () => {
  // The menu's scene file cut short: its reader's parser throws, the reader
  // catches that and says so. (A build without exceptions would end here.)
  const web = await runScriptInPage(browser, server.url, 'open-menu\nwait 0.2\n',
                                    { files: { '/app/res/hello/HelloScene.csb': '{"broken": [1, 2' } });
  assert.equal(web.status, 1, `the menu cannot open:\n${web.lines.join('\n')}`);
  assert.ok(web.lines.some((l) => l.includes('hello/HelloScene.csb') && l.includes('not valid JSON')),
            `the reader names the file and the problem:\n${web.lines.join('\n')}`);
});
