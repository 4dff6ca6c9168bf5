// The status and logging pages end to end: a fresh installation connected from the status page by
// a visitor on this machine, the settings an administrator changes there, and the database
// maintenance (backup, restore, purge) that never loses the database, against the simulated VMS.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';

import {
    launchBrowser,
    startSystem,
    VIEWER,
    withAdministratorPage,
    withCheckedPage,
} from './support/system.mjs';
import { EVENT_PREFIX, clearRequests, programActions, programSql, saveForm } from './support/vms_requests.mjs';

const MINUTE_MS = 60000;

describe('status pages', { concurrency: true }, () => {
    for (const version of ['5.1.5', '6.2.0']) {
        const legacy = version < '6.1';

        describe(`status pages on VMS ${version}`, { timeout: 240000, concurrency: false }, () => {
            let system;
            let browser;
            let doorId;

            before(async () => {
                system = await startSystem(`status-${version}`, { version, debug: true, account: false });
                browser = await launchBrowser();
                const door = legacy
                    ? { eventType: 'userDefinedEvent', actionType: 'showPopupAction', disabled: true, comment: 'Door' }
                    : { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled: false, comment: 'Door' };
                doorId = (await system.control('POST', '/control/rules', door)).id;
            });

            after(async () => {
                await browser?.close();
                await system?.stop();
            });

            const sql = (statement) => programSql(system, statement);
            const setting = (key) => sql(`SELECT value FROM settings WHERE key = '${key}'`);
            const withVisitorPage = (body) =>
                withCheckedPage(browser, system, async (page) => {
                    page.on('dialog', (dialog) => dialog.accept());
                    await body(page);
                });
            const withPage = (body) => withAdministratorPage(browser, system, body);

            // What the status page shows: the badge and the two alerts without their labels.
            async function shown(page) {
                const text = async (selector) => {
                    const element = page.locator(selector);
                    return (await element.count()) ? (await element.textContent()).replace(/\s+/g, ' ').trim() : null;
                };
                return {
                    badge: await text('#nx-status-badge'),
                    error: (await text('.alert-danger'))?.replace(/^Error: /, '') ?? null,
                    success: (await text('.alert-success'))?.replace(/^Success: /, '') ?? null,
                };
            }
            const statusForm = (page) => page.locator('form#status');
            // Clicks a submit button of the status form by its name; resolves once the answer has loaded.
            async function press(page, name) {
                await Promise.all([page.waitForEvent('load'), statusForm(page).locator(`button[name="${name}"]`).click()]);
            }
            async function connect(page, user, password) {
                const form = statusForm(page);
                await form.locator('[name="nxport"]').fill(String(system.sim.port));
                await form.locator('[name="nxadminuser"]').fill(user);
                await form.locator('[name="nxpassword"]').fill(password);
                await press(page, 'submit');
            }
            const backupOptions = (page) =>
                page.evaluate(() => [...document.querySelectorAll('#restore option')].map((o) => o.value).filter(Boolean));

            it('a visitor on this machine connects a fresh installation; once connected, a visitor changes nothing', async () => {
                await withVisitorPage(async (page) => {
                    await page.goto(system.url('/status.html'));
                    assert.deepEqual(await shown(page), { badge: 'Not Connected', error: null, success: null });
                    assert.equal(await page.locator('a[href="./login.html"]').count(), 1);
                    assert.equal(await page.locator('[name="vyrnport"]').count(), 0, 'no advanced settings for a visitor');

                    await connect(page, system.sim.adminName, system.sim.adminPassword);
                    assert.deepEqual(await shown(page), { badge: 'Connected', error: null, success: 'NxAdmin is set' });
                    assert.equal(await page.locator('#nx-status-badge.text-bg-success').count(), 1, 'a green badge');
                    assert.ok(!(await page.content()).includes(system.sim.adminPassword), 'the password never comes back');
                    // Connected now: the connection card is gone for a visitor, and a post changes nothing.
                    assert.equal(await page.locator('[name="nxadminuser"]').count(), 0);
                    const answer = await page.evaluate(async (port) => {
                        const body = new URLSearchParams({ nxport: port, nxadminuser: 'intruder', nxpassword: 'x' });
                        return (await fetch('/status.html', { method: 'POST', body })).status;
                    }, String(system.sim.port));
                    assert.equal(answer, 200);
                    assert.equal(setting('Username'), system.sim.adminName);
                });
                assert.ok(!system.program.child.output.includes(system.sim.adminPassword), 'the password is never logged');
            });

            it('a viewer account is refused as "Not an NxAdmin"', async () => {
                const fresh = await startSystem(`status-viewer-${version}`, { version, account: false });
                try {
                    await withCheckedPage(browser, fresh, async (page) => {
                        await page.goto(fresh.url('/status.html'));
                        const form = page.locator('form#status');
                        await form.locator('[name="nxport"]').fill(String(fresh.sim.port));
                        await form.locator('[name="nxadminuser"]').fill(VIEWER.name);
                        await form.locator('[name="nxpassword"]').fill(VIEWER.password);
                        await Promise.all([page.waitForEvent('load'), form.locator('button[name="submit"]').click()]);
                        assert.equal((await shown(page)).error, 'Not an NxAdmin');
                    });
                } finally {
                    await fresh.stop();
                }
            });

            it('logged in: debug off lowers the log level at once, the port waits for the next start, config.json follows', async () => {
                await withPage(async (page) => {
                    await page.goto(system.url('/status.html'));
                    const debug = statusForm(page).locator('[name="debug"]');
                    assert.ok(await debug.isChecked());
                    await press(page, 'submit');
                    const debugRecord = 'msg="Status POST handler debug"';
                    assert.ok(system.program.child.output.includes(debugRecord), 'DEBUG records while debug is on');

                    const port = String(system.program.port + 1);
                    await statusForm(page).locator('[name="vyrnport"]').fill(port);
                    await statusForm(page).locator('[name="debug"]').uncheck();
                    await press(page, 'submit');
                    assert.equal((await shown(page)).success, 'NxAdmin is set');
                    const mark = system.program.child.output.length;
                    await press(page, 'submit');
                    assert.ok(!system.program.child.output.slice(mark).includes(debugRecord), 'no DEBUG record after');
                    assert.equal(setting('Port'), port);
                    assert.equal(setting('debug'), 'false');
                    const config = JSON.parse(fs.readFileSync(path.join(system.program.dir, 'etc', 'config.json'), 'utf8'));
                    assert.deepEqual(config, { Port: port, debug: 'false' });
                    assert.ok(system.program.child.running);

                    await statusForm(page).locator('[name="debug"]').check();
                    await press(page, 'submit');
                    assert.equal(setting('debug'), 'true');
                });
            });

            it('a restore brings the backup back whole, reloads the schedules, and purge removes every backup', async () => {
                await withPage(async (page) => {
                    const newGroup = async (name) => {
                        const form = page.locator('form#profile_form');
                        await page.goto(system.url('/profiles.html?new'));
                        await form.locator('[name="profile_name"]').fill(name);
                        await form.locator(`input[name="rule_include"][value="${doorId}"]`).check();
                        await saveForm(page, form);
                    };
                    const newSchedule = async (name, group) => {
                        const form = page.locator('form#schedule_form');
                        await page.goto(system.url('/schedule.html?new'));
                        await form.locator('[name="schedule_name"]').fill(name);
                        await form.locator('[name="cron_string"]').fill('* * * * *');
                        await form.locator(`input[name="schedule_include"][value="${group}"]`).check();
                        await saveForm(page, form);
                    };
                    const schedules = () => sql('SELECT group_concat(scheduleId) FROM schedule');
                    // In the backup: the group Kept and the schedule Restored of it, every minute.
                    await newGroup('Kept');
                    await newSchedule('Restored', 'Kept');
                    await page.goto(system.url('/status.html'));
                    assert.deepEqual(await backupOptions(page), []);
                    await press(page, 'backup');
                    const [backup] = await backupOptions(page);
                    assert.match(backup ?? '', /^nxrules_backup_\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d\.db$/);

                    // After the backup: Restored deleted, a group G and a schedule of it added.
                    await page.goto(system.url('/schedule.html?delete&id=Restored'));
                    await newGroup('G');
                    await newSchedule('EveryMinute', 'G');
                    assert.equal(schedules(), 'EveryMinute');

                    await page.goto(system.url('/status.html'));
                    await statusForm(page).locator('#restore').selectOption(backup);
                    await press(page, 'restore_action');
                    assert.equal((await shown(page)).error, null);
                    const listed = await backupOptions(page);
                    assert.ok(listed.includes(backup));
                    assert.ok(listed.some((name) => /^pre_restore_backup_.*\.db$/.test(name)), listed.join(', '));
                    assert.equal(sql("SELECT count(*) FROM profile WHERE profileID = 'G'"), '0');
                    assert.equal(schedules(), 'Restored');
                    await page.goto(system.url('/profiles.html'));
                    assert.ok(!(await page.content()).includes('>G<'));

                    // At the next minute's turn the cron scheduler runs what the restored database
                    // holds: Restored fires again, EveryMinute no more.
                    await clearRequests(system);
                    const turn = Math.ceil(Date.now() / MINUTE_MS) * MINUTE_MS;
                    await new Promise((resolve) => setTimeout(resolve, turn - Date.now() + 3000));
                    const fired = (await programActions(system, legacy))
                        .filter(({ event }) => event?.caption === 'schedule')
                        .map(({ event }) => event.source.slice(EVENT_PREFIX.length));
                    assert.deepEqual(fired, ['Restored'], 'the restored schedules were loaded');

                    await page.goto(system.url('/status.html'));
                    await press(page, 'purge_backups');
                    assert.deepEqual(await backupOptions(page), []);
                    await page.goto(system.url('/schedule.html?delete&id=Restored'));
                });
            });

            it('a file that is not a database is refused and everything stays', async () => {
                await withPage(async (page) => {
                    const group = page.locator('form#profile_form');
                    await page.goto(system.url('/profiles.html?new'));
                    await group.locator('[name="profile_name"]').fill('Stays');
                    await group.locator(`input[name="rule_include"][value="${doorId}"]`).check();
                    await saveForm(page, group);
                    const before = sql('SELECT count(*) FROM profile') + '/' + sql('SELECT count(*) FROM schedule');
                    fs.writeFileSync(path.join(system.program.dir, 'var', 'backup', 'broken.db'), 'not a database\n');

                    await page.goto(system.url('/status.html'));
                    await statusForm(page).locator('#restore').selectOption('broken.db');
                    await press(page, 'restore_action');
                    const { error } = await shown(page);
                    assert.match(error ?? '', /^Failed to restore database: /);
                    assert.equal(sql('SELECT count(*) FROM profile') + '/' + sql('SELECT count(*) FROM schedule'), before);
                    const answer = await fetch(system.url('/status.html'));
                    assert.equal(answer.status, 200, 'still serving');
                    assert.ok(system.program.child.running);
                });
            });

            it('logging settings: bad limits are ignored, any word is stored, a visitor changes nothing', async () => {
                await withPage(async (page) => {
                    await page.goto(system.url('/logging-config.html'));
                    const post = (fields) =>
                        page.evaluate(async (body) => {
                            const answer = await fetch('/logging-config.html', {
                                method: 'POST',
                                body: new URLSearchParams(body),
                                redirect: 'manual',
                            });
                            return answer.type === 'opaqueredirect' ? 302 : answer.status;
                        }, fields);
                    assert.equal(await post({ maxRecentActions: '30' }), 302);
                    for (const ignored of ['0', '-5', 'x']) {
                        await post({ maxRecentActions: ignored });
                        assert.equal(setting('maxRecentActions'), '30', ignored);
                    }
                    await post({ maxRecentActions: '5000' });
                    assert.equal(setting('maxRecentActions'), '5000');
                    await post({ recentActionsLogging: 'maybe' });
                    assert.equal(setting('recentActionsLogging'), 'maybe');
                });
                const visitor = await fetch(system.url('/logging-config.html'), {
                    method: 'POST',
                    body: new URLSearchParams({ maxRecentActions: '7', recentActionsLogging: 'false' }),
                    redirect: 'manual',
                });
                assert.equal(visitor.status, 302);
                assert.equal(visitor.headers.get('location'), '/status.html');
                assert.equal(setting('maxRecentActions'), '5000');
                assert.equal(setting('recentActionsLogging'), 'maybe');
            });
        });
    }
});
