// The printer application's web interface in a real browser: Debian's
// chromium, found on PATH, driven by playwright-core (no browser of its own).
//
//   node web_test.mjs BASE_URL SCREENSHOT_DIR SINK_FILE
//
// Opens the home page, adds a printer through the add-printer form (a
// network printer at 127.0.0.1, port 9100 as the form has it: a listener
// here that keeps what it receives in SINK_FILE; run it in a network
// namespace of its own, where that port is free), prints a test page from the printer's page, waits until the
// job has completed, changes a printing default and reads it back, saving a
// screenshot of each step in SCREENSHOT_DIR. Prints "ok: ..." per step and
// stops with exit status 1 at the first step that fails.
import { accessSync, constants, createWriteStream, mkdirSync } from 'node:fs';
import { createServer } from 'node:net';
import { delimiter, join } from 'node:path';
import { chromium } from 'playwright-core';

const [baseUrl, shotDir, sinkFile] = process.argv.slice(2);
if (!baseUrl || !shotDir || !sinkFile) {
  console.error('usage: node web_test.mjs BASE_URL SCREENSHOT_DIR SINK_FILE');
  process.exit(2);
}
mkdirSync(shotDir, { recursive: true });

function onPath(name) {
  for (const dir of (process.env.PATH || '').split(delimiter)) {
    const file = join(dir, name);
    try {
      accessSync(file, constants.X_OK);
      return file;
    } catch {}
  }
  return null;
}

function fail(step, why) {
  console.log(`FAIL: ${step}: ${why}`);
  process.exit(1);
}

// The printer: a socket device that takes one connection per job.
let received = 0;
const sink = createWriteStream(sinkFile);
const listener = createServer((socket) => {
  socket.on('data', (bytes) => {
    received += bytes.length;
    sink.write(bytes);
  });
});
await new Promise((done, failed) => {
  listener.once('error', failed);
  listener.listen(9100, '127.0.0.1', done);
}).catch((error) => fail('start', `the printer cannot listen on 127.0.0.1:9100: ${error.message}`));

const executablePath = onPath('chromium') || onPath('chromium-browser');
if (!executablePath) fail('start', 'no chromium on PATH');
const browser = await chromium.launch({ executablePath, headless: true });
const page = await browser.newPage({ viewport: { width: 1100, height: 900 } });
const shot = (name) => page.screenshot({ path: join(shotDir, `${name}.png`), fullPage: true });

try {
  let step = 'home page';
  await page.goto(`${baseUrl}/`);
  await page.getByRole('link', { name: 'Add Printer' }).first().waitFor({ timeout: 10000 });
  await shot('1-home');
  console.log(`ok: ${step}: ${await page.title()}`);

  step = 'add a printer through the form';
  await page.getByRole('link', { name: 'Add Printer' }).first().click();
  await page.locator('input[name="printer_name"]').fill('web410');
  await page.locator('select[name="device_uri"]').selectOption('socket');
  await page.locator('input[name="hostname"]').fill('127.0.0.1');
  await page.locator('select[name="driver_name"]').selectOption('inkband_410');
  await shot('2-add-printer');
  await Promise.all([page.waitForURL(/\/web410\/?$/, { timeout: 20000 }),
                     page.locator('input[type="submit"][value="Add Printer"]').click()]);
  await page.getByText('Print Test Page').first().waitFor({ timeout: 10000 }).catch(() => {
    throw new Error(`no Print Test Page on ${page.url()}`);
  });
  await shot('3-printer');
  console.log(`ok: ${step}: ${page.url()}`);

  step = 'print a test page from the printer page';
  await page.locator('input[type="submit"][value="Print Test Page"]').click();
  await page.getByText('Test page printed.').waitFor({ timeout: 20000 });
  // The jobs list says "Completed at ...", "Aborted at ..." once the job has
  // ended ("Started at ..." while it prints).
  let state = '';
  for (let i = 0; i < 600 && !/(Completed|Aborted|Canceled) at/.test(state); ++i) {
    await page.waitForTimeout(200);
    await page.goto(`${baseUrl}/web410/jobs`);
    state = (await page.locator('tbody tr', { hasText: 'Test Page' }).first().innerText()
                 .catch(() => '')) || '';
  }
  await shot('4-jobs');
  if (!/Completed at/.test(state)) throw new Error(`the test page job has not completed: ${state}`);
  if (received === 0) throw new Error('the printer received nothing');
  console.log(`ok: ${step}: completed, ${received} bytes at the printer`);

  step = 'change a printing default';
  await page.goto(`${baseUrl}/web410/printing`);
  await page.locator('input[name="print-quality"][value="high"]').check();
  await shot('5-defaults-before-saving');
  await page.locator('input[type="submit"][value="Save Changes"]').click();
  await page.getByText('Changes saved.').waitFor({ timeout: 10000 });
  await page.goto(`${baseUrl}/web410/printing`);
  if (!(await page.locator('input[name="print-quality"][value="high"]').isChecked())) {
    throw new Error('print-quality high was not kept');
  }
  await shot('6-defaults-saved');
  console.log(`ok: ${step}: print-quality high kept`);
} catch (error) {
  await shot('failure').catch(() => {});
  console.log(`FAIL: ${error.message}`);
  process.exitCode = 1;
} finally {
  await browser.close();
  listener.close();
  await new Promise((done) => sink.end(done));
}
