// What the browser tests share: the page served on 127.0.0.1, headless chromium found on PATH or
// in VELKARESONYTH_CHROMIUM, downloads caught into a folder, and every request and console error
// of the page kept for the checks.
import { createServer } from 'node:http';
import { readFile, mkdtemp, readdir, stat } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

const Types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png' };

// puppeteer-core as web/node_modules holds it, or null.
export async function loadPuppeteer() {
  try {
    return (await import('puppeteer-core')).default;
  } catch {
    return null;
  }
}

export function findChromium() {
  const named = process.env.VELKARESONYTH_CHROMIUM;
  if (named) return existsSync(named) ? named : null;
  for (const folder of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
      const candidate = path.join(folder, name);
      if (existsSync(candidate)) return candidate;
    }
  }
  return null;
}

export async function serve(folder) {
  const server = createServer(async (request, response) => {
    const relative = decodeURIComponent(new URL(request.url, 'http://127.0.0.1').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(folder, path.normalize(relative));
    if (!file.startsWith(folder)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': Types[path.extname(file)] || 'application/octet-stream' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

export async function launch(puppeteer, executablePath) {
  const args = ['--headless=new', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required',
    '--allow-file-access-from-files'];
  // Chromium refuses to start as root with its sandbox; users of the page are not root.
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const userDataDir = await mkdtemp(path.join(tmpdir(), 'velkaresonyth-chromium-'));
  return puppeteer.launch({ executablePath, args, userDataDir, headless: true });
}

// A page whose requests and console errors are kept, and whose downloads land in a folder.
export async function openPage(browser, url, viewport = { width: 1280, height: 800 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  const seen = { requests: [], errors: [] };
  page.on('request', (request) => seen.requests.push(request.url()));
  page.on('console', (message) => {
    if (message.type() === 'error') seen.errors.push(message.text());
  });
  page.on('pageerror', (error) => seen.errors.push(String(error)));
  const downloads = await mkdtemp(path.join(tmpdir(), 'velkaresonyth-downloads-'));
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  await page.goto(url);
  await page.waitForSelector('body[data-ready=true]', { timeout: 20000 });
  return { page, seen, downloads, session };
}

// The downloaded file once it is complete.
export async function download(opened, selector) {
  const done = new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no download from ${selector}`)), 20000);
    const listener = (event) => {
      if (event.state === 'completed' || event.state === 'canceled') {
        clearTimeout(timer);
        opened.session.off('Browser.downloadProgress', listener);
        resolve(event.state);
      }
    };
    opened.session.on('Browser.downloadProgress', listener);
  });
  const name = await opened.page.$eval(selector, (link) => link.download);
  await opened.page.click(selector);
  if ((await done) !== 'completed') throw new Error(`download of ${name} canceled`);
  const file = path.join(opened.downloads, name);
  await stat(file);
  return { name, bytes: await readFile(file) };
}

export async function listDownloads(opened) {
  return readdir(opened.downloads);
}

// Picks the temperaments by their words ("" for equal temperament) and names of the library, a
// Scala scale and mapping from the disk, and sets the controls (others by their ids in more, a
// checkbox by true or false).
export async function choose(page, { temperaments, library = [], scala = [], tone, rate, gain = 'auto', seed, more = {} }) {
  const inputs = { scl: await page.$('#scl'), kbm: await page.$('#kbm') };
  for (const file of scala) await inputs[file.endsWith('.kbm') ? 'kbm' : 'scl'].uploadFile(file);
  await page.evaluate((wanted) => {
    document.querySelectorAll('#temperaments input').forEach((box) => {
      box.checked = wanted.temperaments.includes(box.dataset.word);
    });
    [...document.getElementById('library').options].forEach((choice) => {
      choice.selected = wanted.library.includes(choice.value);
    });
    const set = (id, value) => {
      const control = document.getElementById(id);
      if (control.type === 'checkbox') control.checked = value;
      else control.value = value;
      control.dispatchEvent(new Event('change'));
    };
    set('tone', wanted.tone);
    set('rate', String(wanted.rate));
    set('gain', wanted.gain);
    set('seed', String(wanted.seed));
    Object.entries(wanted.more).forEach(([id, value]) => set(id, value));
  }, { temperaments, library, tone, rate, gain, seed, more });
}

// Until the page has read the piece: its status, cleared first, says that it is open.
async function opened(page, open) {
  await page.$eval('#piece-status', (status) => { status.textContent = ''; });
  await open();
  await page.waitForFunction(() => / open/.test(document.getElementById('piece-status').textContent) &&
    !document.getElementById('render').disabled, { timeout: 20000 });
}

export async function openExample(page, name) {
  await opened(page, () => page.evaluate((wanted) => {
    const select = document.getElementById('example');
    select.value = [...select.options].find((option) => option.textContent === wanted).value;
    select.dispatchEvent(new Event('change'));
  }, name));
}

// Opens a file of the disk through the page's file picker, emptied first so that the same file
// chosen again is a change.
export async function openFile(page, file) {
  const picker = await page.$('#file');
  await picker.evaluate((input) => { input.value = ''; });
  await opened(page, () => picker.uploadFile(file));
}

export async function renderChosen(page) {
  await page.click('#render');
  await page.waitForFunction(() => /^Rendered|failed|refused/.test(document.getElementById('render-status').textContent),
    { timeout: 120000 });
  return page.$eval('#render-status', (status) => status.textContent);
}
