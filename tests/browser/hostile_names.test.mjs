// Names and texts built to break out of the markup, into scripts or into the templates, placed in
// the VMS's data (rule comments, cameras, servers) and typed into every form, query and raw queue
// request: every page shows them as text, no dialog opens, no page throws, no request leaves the
// machine, and the exported tables carry them as text only. A form may refuse one with its
// message, but nothing breaks.
//
// The simulator's JSON, like the VMS's, carries well-formed UTF-8 only (it refuses a lone
// surrogate), so invalid UTF-8 comes in through the forms and queries as percent-encoded bytes.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { after, before, describe, it } from 'node:test';

import { LOGGED_PAYLOADS, PAYLOADS, injectedMarkup } from './support/hostile.mjs';
import { launchBrowser, startSystem, until, withAdministratorPage } from './support/system.mjs';
import { programSql, saveForm } from './support/vms_requests.mjs';

// Bytes C3 28 and FF, which are not UTF-8, and how the browser shows them.
const INVALID_UTF8 = '%C3%28%FF';
const INVALID_SHOWN = '\uFFFD(\uFFFD';

const TRIGGER_PREFIX = '_vyrn_event_trigger_';

const uuid = (prefix, n) => `${prefix}-0000-4000-8000-${String(n).padStart(12, '0')}`;
const CAMERAS = PAYLOADS.map((text, n) => ({
    id: uuid('7e57ca00', n + 1),
    vendor: text,
    name: text,
    model: text,
    mac: '',
    user: text,
    password: text,
    status: 'Online',
}));
const SERVERS = PAYLOADS.map((text, n) => ({
    id: `{${uuid('7e575e00', n + 1)}}`,
    name: text,
    status: text,
    platform: text,
    variant: text,
    variantVersion: text,
    endpoints: [text],
}));


// Runs in the page: the texts of the elements, each element's own text nodes joined and trimmed.
function elementTexts() {
    const texts = new Map();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
        texts.set(node.parentNode, (texts.get(node.parentNode) ?? '') + node.data);
    }
    return [...texts.values()].map((text) => text.replace(/\s+/g, ' ').trim());
}

// Runs in the page on an exported file: its elements that are not the table's own markup, and its
// cells' texts.
function exportedFile(html) {
    const doc = new DOMParser().parseFromString(html, 'text/html');
    const allowed = new Set(['html', 'head', 'body', 'table', 'thead', 'tbody', 'tr', 'th', 'td']);
    for (const name of ['span', 'i', 'code', 'img']) allowed.add(name);
    const strange = [];
    for (const element of doc.querySelectorAll('*')) {
        if (!allowed.has(element.localName)) strange.push(element.localName);
        for (const { name, value } of element.attributes) {
            // The page's own thumbnail handler is the one event attribute a row has.
            if (/^on/i.test(name) && value !== 'showThumbnailModal(this)') strange.push(`${name}=${value}`);
        }
        if (element.localName === 'img' && !element.getAttribute('src').startsWith('data:image/jpeg')) {
            strange.push(`img src=${element.getAttribute('src')}`);
        }
    }
    const cells = [...doc.querySelectorAll('tbody td')].map((cell) => cell.textContent.trim());
    return { strange, cells };
}

describe('hostile names', { concurrency: true }, () => {
    for (const version of ['5.1.5', '6.2.0']) {
        const legacy = version < '6.1';

        describe(`hostile names on VMS ${version}`, { timeout: 180000, concurrency: false }, () => {
            let system;
            let browser;
            const ruleIds = [];

            before(async () => {
                system = await startSystem(`hostile-${version}`, { version });
                browser = await launchBrowser();
                for (const comment of PAYLOADS) {
                    const rule = legacy
                        ? { eventType: 'userDefinedEvent', actionType: 'showPopupAction', disabled: false, comment }
                        : { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled: true, comment };
                    ruleIds.push((await system.control('POST', '/control/rules', rule)).id);
                }
                await system.control('POST', '/control/devices', CAMERAS);
                await system.control('POST', '/control/servers', SERVERS);
            });

            after(async () => {
                await browser?.close();
                await system?.stop();
            });

            // A page of the administrator on which no dialog may open and no markup may have run.
            const withPage = (body) =>
                withAdministratorPage(browser, system, async (page, context) => {
                    const dialogs = [];
                    page.on('dialog', (dialog) => dialogs.push(dialog.message()));
                    await body(page, context);
                    assert.deepEqual(dialogs, [], 'a dialog opened');
                    assert.deepEqual(await page.evaluate(injectedMarkup), [], 'markup got through');
                });

            // Loads `target` and checks that each of `texts` is an element's text there; no markup may
            // have got through.
            async function expectTexts(page, target, texts, { partly = false } = {}) {
                if (target) await page.goto(system.url(target));
                // The status pages reload themselves every 5 s: not while they are read.
                await page.evaluate(() => {
                    for (let id = setTimeout(() => {}, 0); id > 0; --id) clearTimeout(id);
                });
                assert.deepEqual(await page.evaluate(injectedMarkup), [], `markup got through on ${target}`);
                const shown = await page.evaluate(elementTexts);
                for (const text of texts) {
                    const found = partly ? shown.some((s) => s.includes(text)) : shown.includes(text);
                    assert.ok(found, `${target ?? page.url()} shows ${text.slice(0, 60)} as text`);
                }
            }

            // Clicks the export button and reads the downloaded file.
            async function exportTable(page, button) {
                const [download] = await Promise.all([
                    page.waitForEvent('download'),
                    page.getByRole('button', { name: button }).click(),
                ]);
                const html = fs.readFileSync(await download.path(), 'utf8');
                return page.evaluate(exportedFile, html);
            }

            it("shows the VMS's rule comments as text on the rule-group pages", async () => {
                await withPage(async (page) => {
                    await expectTexts(page, '/profiles.html?new', PAYLOADS);
                    const form = page.locator('form#profile_form');
                    await form.locator('[name="profile_name"]').fill('Hostile');
                    // Each rule on in the VMS and off in the group, so the preview lists them all.
                    for (const id of ruleIds) {
                        await form.locator(`input[name="rule_include"][value="${id}"]`).check();
                        await form.locator(`input[name="rule_enable"][value="${id}"]`).uncheck();
                    }
                    await saveForm(page, form);
                    await page.locator('#profilesAccordion button[aria-controls="profile-0"]').click();
                    await page.locator('#profile-0.show').waitFor();
                    await expectTexts(page, null, PAYLOADS);
                    await expectTexts(page, '/profiles.html?edit&name=Hostile', PAYLOADS);
                    await expectTexts(page, '/profiles.html?preview&name=Hostile', PAYLOADS);
                });
            });

            it('shows the servers and cameras as text and exports them as text', async () => {
                await withPage(async (page) => {
                    await expectTexts(page, '/servers.html', PAYLOADS);
                    const servers = await exportTable(page, 'Export Server List');
                    assert.deepEqual(servers.strange, []);
                    for (const text of PAYLOADS) {
                        assert.ok(servers.cells.includes(text), `server list file: ${text.slice(0, 60)}`);
                    }

                    await expectTexts(page, '/passwords.html', PAYLOADS);
                    await expectTexts(page, '/passwords.html?showThumbnails', PAYLOADS);
                    const names = await page.locator('#cameras img').evaluateAll((all) =>
                        all.map((image) => [image.alt, image.getAttribute('data-camera-name')]),
                    );
                    assert.deepEqual(names.map(([alt]) => alt).sort(), [...PAYLOADS].sort());
                    assert.ok(names.every(([alt, name]) => alt === name));
                    for (const text of PAYLOADS.slice(0, 2)) {
                        await page.locator('#cameras tbody tr', { hasText: text }).locator('img').click();
                        const caption = page.locator('#thumbnailModalCaption');
                        await page.locator('#thumbnailModal.show').waitFor();
                        assert.equal(await caption.textContent(), text);
                        await page.locator('#thumbnailModal').getByRole('button', { name: 'Close' }).last().click();
                        await page.locator('#thumbnailModal').waitFor({ state: 'hidden' });
                    }
                    const cameras = await exportTable(page, 'Export Camera List');
                    assert.deepEqual(cameras.strange, []);
                    for (const text of PAYLOADS) {
                        assert.ok(cameras.cells.includes(text), `camera list file: ${text.slice(0, 60)}`);
                    }
                });
            });

            it('shows names that reached the log as text on the logging page', async () => {
                // A refused login logs the name typed.
                for (const username of PAYLOADS) {
                    const answer = await fetch(system.url('/login.html'), {
                        method: 'POST',
                        body: new URLSearchParams({ username, password: 'x' }),
                        redirect: 'manual',
                    });
                    assert.equal(answer.status, 302);
                }
                await withPage(async (page) => {
                    await expectTexts(page, '/logging-config.html?level=WARN', LOGGED_PAYLOADS, { partly: true });
                });
            });

            if (legacy) return;

            it('refuses the names in the forms with their message and shows them as text where they are kept', async () => {
                await withPage(async (page) => {
                    // Sends the form as it is filled, past the browser's own checks.
                    const send = async (form) => {
                        await form.evaluate((f) => {
                            f.noValidate = true;
                        });
                        await saveForm(page, form);
                    };
                    const alertText = async () =>
                        (await page.locator('.alert-danger').textContent()).replace(/\s+/g, ' ').trim();
                    const stored = (table, column) =>
                        programSql(system, `SELECT group_concat(DISTINCT ${column}) FROM ${table}`);

                    for (const text of PAYLOADS) {
                        const group = page.locator('form#profile_form');
                        await page.goto(system.url('/profiles.html?new'));
                        await group.locator('[name="profile_name"]').fill(text);
                        await group.locator(`input[name="rule_include"][value="${ruleIds[0]}"]`).check();
                        await send(group);
                        assert.match(await alertText(), /^Error: Rule group name can(not contain spaces| only contain)/);

                        const timer = page.locator('form#timer_form');
                        await page.goto(system.url('/timers.html?new'));
                        await timer.locator('[name="timer_name"]').fill(text);
                        await send(timer);
                        assert.match(await alertText(), /^Error: Timer name can(not contain spaces| only contain)/);
                        // The duration's number fields, forged.
                        const refused = await page.evaluate(
                            async (body) => {
                                const answer = await fetch('/timers.html', { method: 'POST', body: new URLSearchParams(body) });
                                return new URL(answer.url).searchParams.get('error');
                            },
                            { timer_name: 'T9', hr: text, min: text, sec: text },
                        );
                        assert.equal(refused, 'Hours must be a whole number from 0 to 999999999');

                        const schedule = page.locator('form#schedule_form');
                        await page.goto(system.url('/schedule.html?new'));
                        await schedule.locator('[name="schedule_name"]').fill(text);
                        await schedule.locator('input[name="schedule_include"][value="Hostile"]').check();
                        await send(schedule);
                        assert.match(await alertText(), /^Error: Schedule name can(not contain spaces| only contain)/);

                        // The cron string comes back in the message, as text.
                        await schedule.locator('[name="schedule_name"]').fill('S1');
                        await schedule.locator('[name="cron_string"]').fill(text);
                        await schedule.locator('input[name="schedule_include"][value="Hostile"]').check();
                        await send(schedule);
                        assert.match(await alertText(), /^Error: Invalid cron string: /);
                        await expectTexts(page, null, [text], { partly: true });
                        // As it is typed, the preview says the same.
                        await schedule.locator('[name="cron_string"]').fill(text);
                        await until(
                            'the preview of the cron string',
                            async () => (await page.locator('#upcoming_none').textContent()).includes(text),
                            5000,
                        );
                    }
                    assert.equal(stored('profile', 'profileID'), 'Hostile');
                    assert.equal(stored('timer', 'timerId'), '');
                    assert.equal(stored('schedule', 'scheduleId'), '');
                });
            });

            it('keeps a hostile rule filter as text and offers the rules it matches', async () => {
                await withPage(async (page) => {
                    const filter = page.locator('form#filter_form');
                    for (const [n, text] of PAYLOADS.entries()) {
                        await page.goto(system.url('/profiles.html'));
                        await filter.locator('[name="rule_filter"]').fill(text);
                        await Promise.all([page.waitForEvent('load'), filter.getByRole('button', { name: 'Apply Filter' }).click()]);
                        assert.equal(await page.locator('#rule_filter').getAttribute('placeholder'), text);
                        await expectTexts(page, '/profiles.html?new', [text]);
                        assert.ok(await page.locator(`input[name="rule_include"][value="${ruleIds[n]}"]`).count());
                    }
                    const status = await page.evaluate(
                        async (body) =>
                            (await fetch('/profiles.html', {
                                method: 'POST',
                                headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
                                body,
                            })).status,
                        `rule_filter=${INVALID_UTF8}`,
                    );
                    assert.equal(status, 200);
                    await page.goto(system.url('/profiles.html'));
                    assert.equal(await page.locator('#rule_filter').getAttribute('placeholder'), INVALID_SHOWN);
                    await Promise.all([page.waitForEvent('load'), filter.getByRole('button', { name: 'Clear' }).click()]);
                    assert.equal(programSql(system, "SELECT value FROM settings WHERE key = 'rulePrefix'"), '');
                });
            });

            it('shows names from queries, the raw queue, forged check boxes and the lists as text', async () => {
                await withPage(async (page) => {
                    const all = [...PAYLOADS.map(encodeURIComponent), INVALID_UTF8];
                    const shownAs = (encoded) => (encoded === INVALID_UTF8 ? INVALID_SHOWN : decodeURIComponent(encoded));
                    for (const encoded of all) {
                        const text = shownAs(encoded);
                        for (const target of [
                            `/profiles.html?new&error=${encoded}`,
                            `/timers.html?new&error=${encoded}`,
                            `/schedule.html?new&error=${encoded}`,
                            `/schedule.html?error=${encoded}`,
                            `/profiles.html?edit&name=x&error=${encoded}`,
                        ]) {
                            await expectTexts(page, target, [text], { partly: true });
                        }
                        // A group of that name is offered for editing under that name.
                        await page.goto(system.url(`/profiles.html?edit&name=${encoded}`));
                        assert.equal(await page.locator('#profile_name').inputValue(), text);
                        assert.equal(await page.locator('[name="profile_name_old"]').inputValue(), text);
                        // Nothing to edit: back to the list.
                        for (const list of ['timers', 'schedule']) {
                            await page.goto(system.url(`/${list}.html?edit&name=${encoded}`));
                            assert.equal(new URL(page.url()).pathname, `/${list}.html`);
                        }
                        // A soft trigger of that name in the VMS, and the form's preview of that cron string.
                        await page.goto(system.url(`/api/v1/?eventrules&create&id=${encoded}`));
                        const preview = await page.evaluate(async (target) => {
                            const answer = await fetch(target);
                            return { status: answer.status, body: await answer.text() };
                        }, `/schedule.html?preview&cron=${encoded}&skip=${encoded}`);
                        assert.equal(preview.status, 200, `preview of ${encoded.slice(0, 60)}`);
                        assert.ok(JSON.parse(preview.body).error.startsWith('Invalid cron string: '), preview.body.slice(0, 200));
                        // The raw queue entry the VMS sends, as the timer status page lists it.
                        const queued = await fetch(system.url(`/api/v1/?timer&counter=3600&ruleId=${encoded}`));
                        assert.equal(queued.status, 200);
                    }
                    await page.goto(system.url('/timer-status.html'));
                    await expectTexts(page, null, [...PAYLOADS, INVALID_SHOWN]);
                    await expectTexts(page, '/profiles.html?new', [...PAYLOADS, INVALID_SHOWN].map((t) => TRIGGER_PREFIX + t));

                    // A schedule whose forged check boxes name rule groups that do not exist: listed
                    // and applied as text.
                    const body = new URLSearchParams({ schedule_name: 'Forged', cron_string: '0 0 1 1 *', skip: '0' });
                    for (const text of PAYLOADS) body.append('schedule_include', text);
                    const saved = await page.evaluate(
                        async (body) => (await fetch('/schedule.html', { method: 'POST', body: new URLSearchParams(body) })).status,
                        body.toString(),
                    );
                    assert.equal(saved, 200);
                    await page.goto(system.url('/schedule.html'));
                    await page.locator('#schedulesAccordion [data-bs-toggle="collapse"]').click();
                    await page.locator('#schedule-0.show').waitFor();
                    await expectTexts(page, null, PAYLOADS);
                    await Promise.all([page.waitForEvent('load'), page.getByRole('link', { name: 'Apply Now' }).click()]);
                    await expectTexts(page, '/schedule-status.html', PAYLOADS, { partly: true });

                    const hex = (text) => `CAST(X'${Buffer.from(text).toString('hex')}' AS TEXT)`;
                    programSql(
                        system,
                        `INSERT INTO lists (listName, value) VALUES ${PAYLOADS.map((t) => `(${hex(t)}, ${hex(t)})`).join(', ')}`,
                    );
                    await expectTexts(page, '/lists.html', PAYLOADS);
                });
            });

            it('refuses a hostile VMS port, shows a hostile VMS user as text, and the connection comes back', async () => {
                await withPage(async (page) => {
                    const form = page.locator('form#status');
                    const press = () => Promise.all([page.waitForEvent('load'), form.locator('button[name="submit"]').click()]);
                    const error = async () => (await page.locator('.alert-danger').textContent()).replace(/\s+/g, ' ').trim();
                    const port = String(system.sim.port);
                    await page.goto(system.url('/status.html'));
                    await form.locator('[name="vyrnport"]').fill(PAYLOADS[0]);
                    await press();
                    assert.equal(await error(), 'Error: Vyrn port must be a whole number from 1 to 65535');
                    // The logging form's choices, forged: stored as they come, shown as neither.
                    for (const text of [...PAYLOADS, 'true']) {
                        await page.evaluate(async (body) => {
                            await fetch('/logging-config.html', { method: 'POST', body: new URLSearchParams(body) });
                        }, { recentActionsLogging: text, maxRecentActions: text });
                        await expectTexts(page, '/logging-config.html', []);
                    }
                    for (const text of PAYLOADS) {
                        // Once a user is stored the VMS refuses the program, and the page is left to a
                        // visitor on this machine, who may set up the connection while it is down.
                        await page.goto(system.url('/status.html'));
                        await form.locator('[name="nxport"]').fill(text);
                        await form.locator('[name="nxadminuser"]').fill(text);
                        await form.locator('[name="nxpassword"]').fill(text);
                        await press();
                        assert.equal(await error(), 'Error: Nx Server port must be a whole number from 1 to 65535 Not an NxAdmin');
                        assert.equal(await form.locator('[name="nxport"]').inputValue(), port);
                        assert.equal(await form.locator('[name="nxadminuser"]').inputValue(), text);
                        assert.equal(await form.locator('[name="nxpassword"]').inputValue(), '');
                        await expectTexts(page, null, []);
                    }
                    await form.locator('[name="nxadminuser"]').fill(system.sim.adminName);
                    await form.locator('[name="nxpassword"]').fill(system.sim.adminPassword);
                    await press();
                    assert.equal((await page.locator('.alert-success').textContent()).replace(/\s+/g, ' ').trim(), 'Success: NxAdmin is set');
                });
            });
        });
    }
});
