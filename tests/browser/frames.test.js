// A page of another origin cannot lay either app in a frame (the decoy of a
// clickjacking attack), whether its site differs or only its port; opening
// an app's page as a window from there still works.
import { chmodSync, mkdirSync, mkdtempSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';
import { announcedPort, launchBrowser, runTest, startZelt, waitForHttp } from './support.js';

// The manager's outside programs, all failing at once: nothing leaves the machine.
const root = mkdtempSync(join(tmpdir(), 'zelt-frames-'));
mkdirSync(join(root, 'bin'));
for (const name of ['curl', 'zelt-wiki']) {
  writeFileSync(join(root, 'bin', name), '#!/bin/sh\nexit 6\n');
  chmodSync(join(root, 'bin', name), 0o755);
}

const serve = startZelt(['serve', '--port', '0'], { ZELT_LBR_BRIDGE_HOST: '127.0.0.1' });
const manage = startZelt(['manage', '--port', '0'], { PATH: join(root, 'bin'), HOME: root });
const servePort = await announcedPort(serve, /^\[zelt-lbr\] serving on http:\/\/127\.0\.0\.1:(\d+)\n/);
const managePort = await announcedPort(manage, /^OK: zelt-lbr Manager on http:\/\/localhost:(\d+)\n/, 'stdoutText');
const apps = [`http://localhost:${servePort}/`, `http://127.0.0.1:${servePort}/`, `http://localhost:${managePort}/`,
  `http://127.0.0.1:${managePort}/`];

// The other origin: 127.0.0.1 on a port of its own.
const decoy = createServer((request, reply) => {
  reply.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
  reply.end(`<!doctype html><title>decoy</title>${apps.map((url) => `<iframe src="${url}"></iframe>`).join('')}`);
});
await new Promise((resolve) => decoy.listen(0, '127.0.0.1', resolve));
const decoyUrl = `http://127.0.0.1:${decoy.address().port}/`;

const context = await launchBrowser();
try {
  for (const url of apps) await waitForHttp(url);
  const page = await context.newPage();

  await runTest('no app shows inside another origin\'s frame', async () => {
    await page.goto(decoyUrl, { waitUntil: 'load' });
    const frames = page.frames().filter((frame) => frame !== page.mainFrame());
    assert.equal(frames.length, apps.length);
    for (const frame of frames) {
      const title = await frame.evaluate(() => document.title).catch(() => '');
      const text = await frame.evaluate(() => document.body?.innerText ?? '').catch(() => '');
      assert.ok(!title.includes('zelt-lbr'), `${frame.url()} framed: ${title}`);
      assert.ok(!text.includes('zelt-lbr'), `${frame.url()} framed: ${text.slice(0, 80)}`);
    }
  });

  await runTest('the apps still open as windows from there', async () => {
    for (const [url, title] of [[apps[0], 'zelt-lbr — EAGLE library linter'], [apps[2], 'zelt-lbr Manager']]) {
      await page.goto(decoyUrl);
      await page.evaluate((target) => { window.location.href = target; }, url);
      await page.waitForURL(url);
      assert.equal(await page.title(), title);
    }
  });
} finally {
  await context.close();
  decoy.close();
  serve.kill();
  manage.kill();
  await Promise.all([serve.exited, manage.exited]);
}
