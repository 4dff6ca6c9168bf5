// The secrets stay secret: with debug logging on, the end-to-end flows (log in, rule groups made,
// edited, applied and pressed in the VMS, a timer started, a schedule applied, every page opened,
// the status page saved with the password typed again, a backup, both exports, the VMS's sessions
// ended and renewed) leave the VMS service password (in any of its encodings), the bearer tokens
// the VMS handed out and the browser's session cookies out of the program's log, every page and
// answer as served, the exported files, etc/config.json and the database (where the password and
// the program's token are kept sealed).
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, logIn, sessionCookie, startSystem, until, withCheckedPage } from './support/system.mjs';
import { programActions, saveForm } from './support/vms_requests.mjs';

// A distinctive core that survives the text encodings, and the characters that each encoding
// changes.
const CORE = 'Zq9Kx7ServicePw';
const PASSWORD = `${CORE}"<&>'+/= ü%`;

const html = (text) =>
    text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;').replace(/'/g, '&#39;');
const base64 = (text) => Buffer.from(text).toString('base64');
const base64url = (text) => Buffer.from(text).toString('base64url');

// Every spelling of `secret` a leak could take.
function spellings(secret, user) {
    const json = JSON.stringify(secret).slice(1, -1);
    return [
        secret,
        encodeURIComponent(secret),
        new URLSearchParams({ x: secret }).toString().slice(2),
        json,
        json.replace(/</g, '\\u003c').replace(/>/g, '\\u003e').replace(/&/g, '\\u0026'),
        html(secret),
        base64(secret),
        base64url(secret),
        base64(`${user}:${secret}`),
        base64url(`${user}:${secret}`),
    ];
}

const PAGES = [
    '/',
    '/index.html',
    '/about.html',
    '/login.html',
    '/profiles.html',
    '/profiles.html?new',
    '/profiles.html?edit&name=Night',
    '/profiles.html?preview&name=Night',
    '/api/v1/?preview&id=Night',
    '/timers.html',
    '/timers.html?new',
    '/timers.html?edit&name=T1',
    '/timer-status.html',
    '/schedule.html',
    '/schedule.html?new',
    '/schedule.html?edit&name=S1',
    '/schedule.html?preview&cron=*/5+*+*+*+*&skip=1',
    '/schedule-status.html',
    '/status.html',
    '/logging-config.html',
    '/logging-config.html?level=WARN',
    '/servers.html',
    '/passwords.html',
    '/passwords.html?showThumbnails',
    '/lists.html',
    '/timelapse.html',
    '/memory-stats',
];

const CAMERAS = [
    { id: '1a2b3c4d-0000-4000-8000-000000000001', vendor: 'Axis', name: 'Gate', model: 'P1448', mac: '', user: 'root', password: 'cam-gate-pw', status: 'Online' },
    { id: '1a2b3c4d-0000-4000-8000-000000000002', vendor: 'Bosch', name: 'Dock', model: 'X', mac: '', user: 'op', password: 'cam-dock-pw', status: 'Online' },
];

describe('secrets', { concurrency: true }, () => {
    for (const version of ['5.1.5', '6.1.1', '6.2.0']) {
        const legacy = version < '6.1';

        describe(`secrets on VMS ${version}`, { timeout: 120000, concurrency: false }, () => {
            let system;
            let browser;
            let ruleId;
            // What the browser was served (URL and body) and what it downloaded; the session cookies it held.
            const served = [];
            const exported = [];
            const cookies = new Set();

            before(async () => {
                system = await startSystem(`secrets-${version}`, { version, debug: true, adminPassword: PASSWORD });
                assert.equal(system.sim.adminPassword, PASSWORD);
                browser = await launchBrowser();
                const rule = legacy
                    ? { eventType: 'userDefinedEvent', actionType: 'showPopupAction', disabled: true, comment: 'Door' }
                    : { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled: false, comment: 'Door' };
                ruleId = (await system.control('POST', '/control/rules', rule)).id;
                await system.control('POST', '/control/devices', CAMERAS);
            });

            after(async () => {
                await browser?.close();
                await system?.stop();
            });

            // A page of the administrator, logged in afresh, whose answers and cookies are kept.
            const withPage = (body) =>
                withCheckedPage(browser, system, async (page, context) => {
                    page.on('dialog', (dialog) => dialog.accept());
                    const reading = [];
                    context.on('response', (response) => {
                        if (/^image\/|font/.test(response.headers()['content-type'] ?? '')) return;
                        // A redirect has no body to read.
                        const read = response.text().then(
                            (text) => served.push({ url: response.url(), text }),
                            () => {},
                        );
                        reading.push(read);
                    });
                    const keepCookie = async () => {
                        const cookie = await sessionCookie(context);
                        if (cookie) cookies.add(cookie.value);
                    };
                    await logIn(page, system, system.sim.adminName, PASSWORD);
                    await keepCookie();
                    try {
                        await body(page, context);
                    } finally {
                        await keepCookie();
                        await Promise.all(reading);
                    }
                });

            const click = (page, locator) => Promise.all([page.waitForEvent('load'), locator.click()]);
            const appliedDoor = async () =>
                (await programActions(system, legacy)).some((action) => action.ruleId && action.enabled === true);

            it('rule groups, a timer and a schedule are made, applied and pressed in the VMS', async () => {
                await withPage(async (page) => {
                    const group = page.locator('form#profile_form');
                    await page.goto(system.url('/profiles.html?new'));
                    await group.locator('[name="profile_name"]').fill('Night');
                    await group.locator(`input[name="rule_include"][value="${ruleId}"]`).check();
                    await saveForm(page, group);
                    await page.goto(system.url('/profiles.html?edit&name=Night'));
                    await group.locator(`input[name="rule_enable"][value="${ruleId}"]`).check();
                    await saveForm(page, group);
                    await click(page, page.getByRole('link', { name: 'Apply' }));
                    await click(page, page.getByRole('link', { name: 'Create Trigger' }));

                    const timer = page.locator('form#timer_form');
                    await page.goto(system.url('/timers.html?new'));
                    await timer.locator('[name="timer_name"]').fill('T1');
                    await timer.locator('[name="sec"]').fill('2');
                    await timer.locator('input[name="timer_start"][value="Night"]').check();
                    await saveForm(page, timer);
                    await click(page, page.getByRole('link', { name: 'Create Trigger' }));
                    await click(page, page.getByRole('link', { name: 'Start' }));

                    const schedule = page.locator('form#schedule_form');
                    await page.goto(system.url('/schedule.html?new'));
                    await schedule.locator('[name="schedule_name"]').fill('S1');
                    await schedule.locator('[name="cron_string"]').fill('0 9 * * 1-5');
                    await schedule.locator('input[name="schedule_include"][value="Night"]').check();
                    await schedule.locator('input[name="schedule_include"][value="T1"]').check();
                    await saveForm(page, schedule);
                    await click(page, page.getByRole('link', { name: 'Apply Now' }));

                    // The VMS's soft triggers call the program back.
                    for (const name of ['Night', 'T1']) {
                        await system.control('DELETE', '/control/requests');
                        assert.deepEqual(await system.control('POST', '/control/soft-trigger', { name }), { rules: 1 });
                        await until(`${name} applied from its soft trigger`, appliedDoor, 5000);
                    }
                });
            });

            it('every page is opened, the status page saved with the password typed again, a backup made, both tables exported', async () => {
                await withPage(async (page) => {
                    for (const target of PAGES) await page.goto(system.url(target));

                    const status = page.locator('form#status');
                    await page.goto(system.url('/status.html'));
                    await status.locator('[name="nxpassword"]').fill(PASSWORD);
                    await click(page, status.locator('button[name="submit"]'));
                    assert.match(await page.locator('.alert-success').textContent(), /NxAdmin is set/);
                    await click(page, status.locator('button[name="backup"]'));
                    assert.equal(await page.locator('#restore option[value$=".db"]').count(), 1, 'a backup is offered');
                    await page.goto(system.url('/logging-config.html'));
                    await click(page, page.getByRole('button', { name: 'Save Settings' }));

                    for (const [target, button] of [
                        ['/servers.html', 'Export Server List'],
                        ['/passwords.html?showThumbnails', 'Export Camera List'],
                    ]) {
                        await page.goto(system.url(target));
                        const [download] = await Promise.all([
                            page.waitForEvent('download'),
                            page.getByRole('button', { name: button }).click(),
                        ]);
                        exported.push({ name: download.suggestedFilename(), bytes: fs.readFileSync(await download.path()) });
                    }
                    await click(page, page.locator('nav').getByRole('link', { name: 'Logout' }));
                });
            });

            it('the VMS ends every session: the program logs in again, and so does the administrator', async () => {
                await system.control('POST', '/control/expire-tokens');
                await withPage(async (page) => {
                    await page.goto(system.url('/profiles.html?new'));
                    await page.goto(system.url('/passwords.html'));
                });
            });

            it('no secret is in the log, a page, an export, config.json or the database in clear', async () => {
                const tokens = (await system.control('GET', '/control/tokens')).map((session) => session.token);
                assert.ok(tokens.length >= 4, `the program's and the logins' tokens: ${tokens.length}`);
                assert.ok(cookies.size >= 3, `the session cookies of the logins: ${cookies.size}`);
                for (const cookie of cookies) assert.ok(tokens.includes(cookie), 'a session cookie is a token of the VMS');
                // A token's random tail alone would give it away too.
                const tails = tokens.map((token) => token.slice(token.lastIndexOf('-') + 1));
                const needles = [
                    ...spellings(PASSWORD, system.sim.adminName).map((text) => ['password', text]),
                    ['password core', CORE],
                    ...tokens.flatMap((token) => spellings(token, system.sim.adminName).map((text) => ['token', text])),
                    ...tails.map((tail) => ['token tail', tail]),
                ];

                const programDir = system.program.dir;
                const database = ['nxrules.db', 'nxrules.db-wal']
                    .map((name) => path.join(programDir, 'var', name))
                    .filter((file) => fs.existsSync(file));
                const backupDir = path.join(programDir, 'var', 'backup');
                const backups = fs.readdirSync(backupDir).map((name) => path.join(backupDir, name));
                assert.ok(backups.length >= 1, 'the backup was made');
                // Searched as bytes: the files need not be text.
                const places = [
                    // The log file's copy in memory, complete up to now.
                    ['the program log', Buffer.from(system.program.child.output)],
                    // The simulator prints its administrator's password once, for the tests to log in.
                    ['the simulator log', Buffer.from(system.sim.child.output.replace(/^admin-password=.*$/m, ''))],
                    ['etc/config.json', fs.readFileSync(path.join(programDir, 'etc', 'config.json'))],
                    ...served.map(({ url, text }) => [`served ${url}`, Buffer.from(`${url}\n${text}`)]),
                    ...exported.map(({ name, bytes }) => [`exported ${name}`, bytes]),
                    ...[...database, ...backups].map((file) => [file, fs.readFileSync(file)]),
                ];
                assert.ok(served.length >= PAGES.length, `pages served: ${served.length}`);
                assert.equal(exported.length, 2);

                const found = [];
                for (const [where, bytes] of places) {
                    for (const [what, needle] of needles) {
                        const at = bytes.indexOf(Buffer.from(needle));
                        if (at < 0) continue;
                        const around = bytes.subarray(Math.max(0, at - 80), at + Buffer.byteLength(needle) + 40);
                        found.push(`${what} in ${where}: …${around.toString('latin1')}…`);
                    }
                }
                assert.deepEqual(found, []);
            });
        });
    }
});
