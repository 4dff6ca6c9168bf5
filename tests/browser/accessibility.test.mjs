// Every page, logged out and logged in, checked with axe-core against WCAG 2.1 A and AA: contrast,
// labels, headings, landmarks, names of links and buttons. The pages carry a rule group, a timer,
// a schedule and a few cameras, so their lists, forms and thumbnails are filled; the cron help and
// the camera thumbnail dialogs are checked open.
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, startSystem, withAdministratorPage, withCheckedPage } from './support/system.mjs';
import { saveForm } from './support/vms_requests.mjs';

const AXE = createRequire(import.meta.url).resolve('axe-core/axe.min.js');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa'];

const camera = (n, name, status = 'Online') => ({
    id: `5c1e0a00-0000-4000-8000-0000000000${String(n).padStart(2, '0')}`,
    vendor: 'Axis',
    name,
    model: 'P1448',
    mac: `AC-CC-8E-00-00-0${n}`,
    user: 'root',
    password: `pw-${n}`,
    status,
});
const CAMERAS = [camera(1, 'Gate'), camera(2, 'Dock'), camera(3, 'Fence', 'Offline')];

// Every page and mode.
const PAGES = [
    '/',
    '/index.html',
    '/about.html',
    '/login.html',
    '/profiles.html',
    '/profiles.html?new',
    '/profiles.html?new&error=Rule%20group%20name%20cannot%20contain%20spaces',
    '/profiles.html?edit&name=Night',
    '/profiles.html?preview&name=Night',
    '/timers.html',
    '/timers.html?new',
    '/timers.html?edit&name=T1',
    '/timer-status.html',
    '/schedule.html',
    '/schedule.html?new',
    '/schedule.html?edit&name=S1',
    '/schedule-status.html',
    '/status.html',
    '/logging-config.html',
    '/logging-config.html?level=WARN',
    '/servers.html',
    '/passwords.html',
    '/passwords.html?showThumbnails',
    '/lists.html',
    '/timelapse.html',
];

// The pages that show a visitor "Please Login" in place of their content.
const LOGIN_ONLY = /^\/(profiles|timers|timer-status|schedule|schedule-status|logging-config|passwords|lists)\.html/;

// Runs axe on the page as it is now; resolves to the violations, one line per element.
async function violations(page) {
    await page.addScriptTag({ path: AXE });
    const found = await page.evaluate(
        (tags) => axe.run(document, { runOnly: { type: 'tag', values: tags } }).then((r) => r.violations),
        TAGS,
    );
    return found.flatMap((v) =>
        v.nodes.map((node) => `${v.id} ${node.target.join(' ')}: ${v.help}; ${node.failureSummary.replace(/\s+/g, ' ')}`),
    );
}

describe('accessibility', { timeout: 120000 }, () => {
    let system;
    let browser;

    before(async () => {
        system = await startSystem('accessibility');
        browser = await launchBrowser();
        await system.control('POST', '/control/devices', CAMERAS);
        const door = { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled: true, comment: 'Door' };
        const doorId = (await system.control('POST', '/control/rules', door)).id;
        await withAdministratorPage(browser, system, async (page) => {
            const group = page.locator('form#profile_form');
            await page.goto(system.url('/profiles.html?new'));
            await group.locator('[name="profile_name"]').fill('Night');
            await group.locator(`input[name="rule_include"][value="${doorId}"]`).check();
            await saveForm(page, group);

            const timer = page.locator('form#timer_form');
            await page.goto(system.url('/timers.html?new'));
            await timer.locator('[name="timer_name"]').fill('T1');
            await timer.locator('[name="min"]').fill('5');
            await timer.locator('input[name="timer_start"][value="Night"]').check();
            await saveForm(page, timer);

            const schedule = page.locator('form#schedule_form');
            await page.goto(system.url('/schedule.html?new'));
            await schedule.locator('[name="schedule_name"]').fill('S1');
            await schedule.locator('[name="cron_string"]').fill('0 9 * * 1-5');
            await schedule.locator('input[name="schedule_include"][value="Night"]').check();
            await saveForm(page, schedule);

            // The status pages with their queue and recent actions.
            await page.goto(system.url('/api/v1/?timers&enable&id=T1'));
            await page.goto(system.url('/api/v1/?schedule&enable&id=S1'));
        });
    });

    after(async () => {
        await browser?.close();
        await system?.stop();
    });

    // Checks every page with `open` (a visitor's or an administrator's page); the failure names
    // each page with its violations.
    async function checkEveryPage(open, who) {
        await open(async (page) => {
            const failures = [];
            for (const target of PAGES) {
                await page.goto(system.url(target));
                const text = await page.locator('main').innerText();
                assert.equal(/Please Login/.test(text), who === 'logged out' && LOGIN_ONLY.test(target), target);
                if (who === 'logged in' && /status\.html$/.test(target) && target !== '/status.html') {
                    assert.match(text, /Recent Actions/, target);
                }
                await page.evaluate(() => {
                    // The status pages reload themselves every 5 s: not while axe reads them.
                    for (let id = setTimeout(() => {}, 0); id > 0; --id) clearTimeout(id);
                    // The folded entries and documentation sections are read unfolded.
                    for (const panel of document.querySelectorAll('main .collapse')) panel.classList.add('show');
                });
                const found = await violations(page);
                if (found.length) failures.push(`${target} (${who}):\n  ${found.join('\n  ')}`);
            }
            if (failures.length) assert.fail(failures.join('\n'));
        });
    }

    it('every page passes logged out', async () => {
        await checkEveryPage((body) => withCheckedPage(browser, system, body), 'logged out');
    });

    it('every page passes logged in', async () => {
        await checkEveryPage((body) => withAdministratorPage(browser, system, body), 'logged in');
    });

    it('the cron help and the camera thumbnail dialogs pass while open', async () => {
        await withAdministratorPage(browser, system, async (page) => {
            const failures = [];
            await page.goto(system.url('/schedule.html?new'));
            await page.locator('form#schedule_form').getByRole('button', { name: 'Help' }).click();
            await page.locator('#cronHelpModal.show').waitFor({ state: 'visible' });
            await page.waitForFunction(() => getComputedStyle(document.getElementById('cronHelpModal')).opacity === '1');
            for (const found of await violations(page)) failures.push(`cron help: ${found}`);

            await page.goto(system.url('/passwords.html?showThumbnails'));
            await page.locator('#cameras tbody tr', { hasText: 'Gate' }).locator('img').click();
            await page.locator('#thumbnailModal.show').waitFor({ state: 'visible' });
            await page.waitForFunction(() => {
                const image = document.getElementById('thumbnailModalImage');
                const dialog = document.getElementById('thumbnailModal');
                return image.complete && image.naturalWidth > 0 && getComputedStyle(dialog).opacity === '1';
            });
            for (const found of await violations(page)) failures.push(`thumbnail: ${found}`);
            if (failures.length) assert.fail(failures.join('\n'));
        });
    });
});
