// The layout in a real browser: the navigation bar with its drop-down, the start page's
// documentation accordion, Bootstrap and the icon font, all served by the program itself.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, startSystem, withCheckedPage } from './support/system.mjs';

describe('layout and start page', { timeout: 120000 }, () => {
    let system;
    let browser;

    before(async () => {
        system = await startSystem('layout');
        browser = await launchBrowser();
    });

    after(async () => {
        await browser?.close();
        await system?.stop();
    });

    // Runs a test body on the start page, freshly loaded; afterwards nothing may have left the
    // machine or thrown.
    async function onStartPage(body, target = '/') {
        await withCheckedPage(browser, system, async (page) => {
            const responses = [];
            page.on('response', (response) => responses.push(response));
            const main = await page.goto(system.url(target));
            assert.equal(main.status(), 200);
            await body(page, responses);
        });
    }

    it('loads its style sheets, scripts, images and fonts from the program', async () => {
        await onStartPage(async (page, responses) => {
            await page.evaluate(() => document.fonts.ready);
            const loaded = new Map(responses.map((r) => [new URL(r.url()).pathname, r]));
            for (const file of [
                '/css/bootstrap.min.css',
                '/css/bootstrap-icons.css',
                '/css/vyrn.css',
                '/js/bootstrap.bundle.min.js',
                '/js/vyrn_script.js',
                '/img/Vyrn_logo_white.svg',
                '/img/Vyrn_API_logo.png',
            ]) {
                const response = loaded.get(file);
                assert.ok(response, `the start page loads ${file}; it loaded ${[...loaded.keys()].join(' ')}`);
                assert.equal(response.status(), 200, file);
                assert.ok((await response.body()).length > 0, `${file} is not empty`);
            }
            assert.equal(loaded.get('/css/vyrn.css').headers()['content-type'], 'text/css; charset=utf-8');
            assert.equal(loaded.get('/js/vyrn_script.js').headers()['content-type'], 'text/javascript; charset=utf-8');
            assert.equal(loaded.get('/img/Vyrn_API_logo.png').headers()['content-type'], 'image/png');
            assert.equal(loaded.get('/img/Vyrn_logo_white.svg').headers()['content-type'], 'image/svg+xml');

            assert.match(await loaded.get('/css/bootstrap.min.css').text(), /Bootstrap\s+v5\.3\.2/);
            const icons = await loaded.get('/css/bootstrap-icons.css').text();
            assert.match(icons, /Bootstrap Icons v1\.11\.1/);
            assert.match(icons, /url\("\.\/fonts\/bootstrap-icons\.woff2"\)/, 'the font is named without a query');
            assert.equal(await page.evaluate(() => window.bootstrap?.Dropdown?.VERSION), '5.3.2');
            assert.equal(await page.evaluate(() => document.documentElement.lang), 'en');
            assert.equal(await page.title(), 'Vyrn');
        });
    });

    it('the navigation bar links the pages and its "Vyrn" drop-down opens with its entries', async () => {
        await onStartPage(async (page) => {
            const nav = page.locator('nav');
            assert.equal(await nav.locator('a.navbar-brand').getAttribute('href'), '/index.html');
            assert.equal(await nav.locator('a.navbar-brand img').getAttribute('src'), '/img/Vyrn_logo_white.svg');
            for (const [text, href] of [
                ['Status', '/status.html'],
                ['About', '/about.html'],
                ['Login', '/login.html?login'],
            ]) {
                const link = nav.locator(`a[href="${href}"]`);
                await link.waitFor({ state: 'visible' });
                assert.equal((await link.innerText()).trim(), text);
            }

            const toggle = nav.locator('[data-bs-toggle="dropdown"]', { hasText: 'Vyrn' });
            const menu = nav.locator('.dropdown-menu');
            assert.equal(await toggle.count(), 1, 'one "Vyrn" drop-down');
            await menu.waitFor({ state: 'hidden' });
            await toggle.click();
            await menu.waitFor({ state: 'visible' });
            assert.equal(await toggle.getAttribute('aria-expanded'), 'true');
            const items = menu.locator('a.dropdown-item');
            const entries = [];
            for (const item of await items.all()) {
                assert.ok(await item.isVisible());
                entries.push([(await item.innerText()).trim(), await item.getAttribute('href')]);
            }
            assert.deepEqual(entries, [
                ['Camera Passwords', '/passwords.html'],
                ['Server List', '/servers.html'],
                ['Rule Groups', '/profiles.html'],
                ['Timers', '/timers.html'],
                ['Schedules', '/schedule.html'],
            ]);

            await page.keyboard.press('Escape');
            await menu.waitFor({ state: 'hidden' });
            assert.equal(await toggle.getAttribute('aria-expanded'), 'false');
        });
    });

    it('the documentation accordion shows "Product Overview" and opens and closes a section', async () => {
        await onStartPage(async (page) => {
            // The panel a section's button toggles.
            const panelOf = async (b) =>
                page.locator((await b.getAttribute('data-bs-target')) ?? `#${await b.getAttribute('aria-controls')}`);

            const buttons = page.locator('.accordion .accordion-button');
            assert.equal(await buttons.count(), 9, 'nine documentation sections');
            assert.equal((await buttons.first().innerText()).trim(), 'Product Overview');

            const overview = buttons.first();
            assert.equal(await overview.getAttribute('aria-expanded'), 'true');
            await (await panelOf(overview)).waitFor({ state: 'visible' });

            // The last section, closed at load.
            const last = buttons.last();
            const panel = await panelOf(last);
            assert.equal(await last.getAttribute('aria-expanded'), 'false');
            await panel.waitFor({ state: 'hidden' });

            await last.click();
            await panel.waitFor({ state: 'visible' });
            await page.waitForFunction((el) => el.classList.contains('show'), await panel.elementHandle());
            assert.equal(await last.getAttribute('aria-expanded'), 'true');
            assert.ok((await panel.innerText()).trim().length > 0, 'the section has text');

            await last.click();
            await panel.waitFor({ state: 'hidden' });
            assert.equal(await last.getAttribute('aria-expanded'), 'false');
        });
    });

    it('the Bootstrap Icons font is loaded once an icon is on the page', async () => {
        await onStartPage(async (page) => {
            const font = await page.evaluate(async () => {
                const icon = document.createElement('i');
                icon.className = 'bi bi-shield-lock';
                document.body.appendChild(icon);
                icon.getBoundingClientRect(); // lays it out, so its font is asked for
                const deadline = Date.now() + 10000;
                const faces = () =>
                    [...document.fonts].filter((f) => f.family.replace(/["']/g, '') === 'bootstrap-icons');
                for (;;) {
                    await document.fonts.ready;
                    if (faces().some((f) => f.status === 'loaded') || Date.now() > deadline) break;
                    await new Promise((resolve) => setTimeout(resolve, 50));
                }
                return {
                    check: document.fonts.check('1em bootstrap-icons'),
                    faces: faces().map((f) => f.status),
                    family: getComputedStyle(icon, '::before').fontFamily,
                    glyph: getComputedStyle(icon, '::before').content,
                };
            });
            assert.ok(font.faces.includes('loaded'), `the font face loads: ${JSON.stringify(font)}`);
            assert.equal(font.check, true, JSON.stringify(font));
            assert.match(font.family, /bootstrap-icons/);
            assert.notEqual(font.glyph, 'none', 'the icon class names a glyph');
        });
    });
});
