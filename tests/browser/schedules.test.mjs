// Schedules end to end: made, applied, renamed and deleted on the pages in a real browser against
// the simulated VMS. A schedule firing every minute sends its "execute" generic event, applies its
// rule group and starts its timer at the minute's turn on the program's own cron scheduler; "Apply
// Now" does the same at once and leaves the skip count alone. Both versions run side by side, so
// the one real minute they wait for is the same minute.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, startSystem, until, withAdministratorPage } from './support/system.mjs';
import { cardRows, readStatusCards, recentActions } from './support/status_cards.mjs';
import {
    canonical,
    clearRequests,
    EVENT_PREFIX,
    programActions,
    programSql,
    rulesWithComment as rulesOf,
    saveForm,
} from './support/vms_requests.mjs';

// Night switches Door on: the token of timeline() for its application.
const NIGHT = 'door:on';
// A schedule's firing as timeline() shows it: the event, its rule group, the start of its timer
// with the timer's own start group.
const applied = (schedule) => [`execute:${schedule}`, NIGHT, 'start:T1', NIGHT];

const MINUTE_MS = 60000;
// "2026-01-31 09:15:00", the program's local time, as milliseconds since the epoch.
const localMs = (text) => Date.parse(`${text.slice(0, 10)}T${text.slice(11, 19)}`);

describe('schedules', { concurrency: true }, () => {
    for (const version of ['5.1.5', '6.1.2', '6.2.0']) {
        const legacy = version < '6.1';

        describe(`schedules on VMS ${version}`, { timeout: 180000, concurrency: false }, () => {
            let system;
            let browser;
            let doorId;

            before(async () => {
                system = await startSystem(`schedules-${version}`, { version, debug: true });
                browser = await launchBrowser();
                const comment = 'Door contact';
                const door = legacy
                    ? { eventType: 'userDefinedEvent', actionType: 'showPopupAction', disabled: true, comment }
                    : { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled: false, comment };
                doorId = (await system.control('POST', '/control/rules', door)).id;
                await withPage(async (page) => {
                    const form = page.locator('form#profile_form');
                    await page.goto(system.url('/profiles.html?new'));
                    await form.locator('[name="profile_name"]').fill('Night');
                    await form.locator(`input[name="rule_include"][value="${doorId}"]`).check();
                    await form.locator(`input[name="rule_enable"][value="${doorId}"]`).check();
                    await saveForm(page, form);
                    // Ten minutes: T1 keeps running through the whole suite, its stop never comes.
                    await newTimer(page, 'T1', 10);
                });
            });

            after(async () => {
                await browser?.close();
                await system?.stop();
            });

            const withPage = (body) => withAdministratorPage(browser, system, body);

            // What the program asked of the VMS since the request log was last cleared, in order:
            // "<description>:<name>" for a generic event of a schedule or timer ("execute:S1",
            // "start:T1"), "door:on" / "door:off" for the Door rule's state.
            async function timeline() {
                return (await programActions(system, legacy)).flatMap(({ event, ruleId, enabled }) => {
                    if (event) return [`${event.description}:${event.source?.slice(EVENT_PREFIX.length)}`];
                    return ruleId === canonical(doorId) ? [`door:${enabled ? 'on' : 'off'}`] : [];
                });
            }
            const clearTimeline = () => clearRequests(system);
            const timelineOf = (count, timeoutMs) =>
                until(`${count} timeline entries`, async () => {
                    const now = await timeline();
                    return now.length >= count ? now : null;
                }, timeoutMs);

            const rulesWithComment = (comment) => rulesOf(system, comment);

            // The one notification rule of schedule `name`: a generic event captioned "schedule"
            // from its source, shown as a desktop notification.
            async function notificationRule(name) {
                const rules = await rulesWithComment(`${EVENT_PREFIX}${name}`);
                assert.equal(rules.length, 1, `one notification rule for ${name}`);
                const [rule] = rules;
                if (legacy) {
                    const condition = JSON.parse(rule.eventCondition);
                    assert.deepEqual(
                        [rule.eventType, rule.actionType, rule.disabled, condition.caption, condition.resourceName],
                        ['userDefinedEvent', 'showPopupAction', false, 'schedule', `${EVENT_PREFIX}${name}`],
                    );
                } else {
                    const { event, action, enabled } = rule;
                    assert.deepEqual(
                        [event.type, event.caption.value, event.source.value, action.type, enabled],
                        ['generic', 'schedule', `${EVENT_PREFIX}${name}`, 'desktopNotification', true],
                    );
                }
                return rule;
            }

            const sql = (statement) => programSql(system, statement);
            const storedSchedules = () => sql('SELECT group_concat(scheduleId) FROM schedule');

            // A retriggerable timer of `minutes` that applies Night when it starts and when it stops.
            async function newTimer(page, name, minutes) {
                await page.goto(system.url('/timers.html?new'));
                const form = page.locator('form#timer_form');
                await form.locator('[name="timer_name"]').fill(name);
                await form.locator('[name="hr"]').fill('0');
                await form.locator('[name="min"]').fill(String(minutes));
                await form.locator('[name="sec"]').fill('0');
                await form.locator('input[name="timer_start"][value="Night"]').check();
                await form.locator('input[name="timer_stop"][value="Night"]').check();
                await saveForm(page, form);
                assert.match(page.url(), /\/timers\.html$/);
            }

            const scheduleForm = (page) => page.locator('form#schedule_form');

            // Fills the new form; `targets` are the names to include. Resolves once the answer has loaded.
            async function newSchedule(page, name, cron, targets) {
                await page.goto(system.url('/schedule.html?new'));
                const form = scheduleForm(page);
                await form.locator('[name="schedule_name"]').fill(name);
                await form.locator('[name="cron_string"]').fill(cron);
                for (const target of targets) {
                    await form.locator(`input[name="schedule_include"][value="${target}"]`).check();
                }
                await saveForm(page, form);
            }

            async function editSchedule(page, name, fields) {
                await page.goto(system.url(`/schedule.html?edit&name=${name}`));
                const form = scheduleForm(page);
                assert.equal(await form.locator('[name="schedule_name_old"]').inputValue(), name);
                for (const [field, value] of Object.entries(fields)) {
                    await form.locator(`[name="${field}"]`).fill(value);
                }
                await saveForm(page, form);
                assert.match(page.url(), /\/schedule\.html$/);
            }

            // The edit form's targets: [type, name, included].
            async function formTargets(page, name) {
                await page.goto(system.url(`/schedule.html?edit&name=${name}`));
                return page.evaluate(() =>
                    [...document.querySelectorAll('#schedule_form tbody tr')].map((tr) => [
                        tr.cells[0].textContent.trim(),
                        tr.cells[1].textContent.trim(),
                        tr.querySelector('input[name="schedule_include"]').checked,
                    ]),
                );
            }

            // The list page as data: each schedule's badge, action links ("<text> <href>"), coming
            // runs ("<time>" or "<time> skipped") and targets ("<type> <name>"). The runs are read
            // from the opened entry.
            async function scheduleList(page) {
                await page.goto(system.url('/schedule.html'));
                for (const toggle of await page.locator('#schedulesAccordion [data-bs-toggle="collapse"]').all()) {
                    await toggle.click();
                }
                for (const runs of await page.locator('#schedulesAccordion .upcoming-runs').all()) await runs.waitFor();
                return page.evaluate(() => {
                    const texts = (root, selector) =>
                        [...root.querySelectorAll(selector)].map((e) => e.textContent.replace(/\s+/g, ' ').trim());
                    return Object.fromEntries(
                        [...document.querySelectorAll('#schedulesAccordion .accordion-item')].map((item) => {
                            const header = item.querySelector('.accordion-header');
                            return [
                                header.querySelector('span').textContent.trim(),
                                {
                                    time: header.querySelector('.badge').textContent.trim(),
                                    links: [...header.querySelectorAll('a')].map(
                                        (a) => `${a.textContent.trim()} ${a.getAttribute('href')}`,
                                    ),
                                    runs: texts(item, '.upcoming-runs li'),
                                    targets: texts(item, 'tbody tr'),
                                },
                            ];
                        }),
                    );
                });
            }
            const listLinks = (name) => [
                `Edit /schedule.html?edit&name=${name}`,
                `Apply Now /api/v1/?schedule&enable&id=${name}`,
            ];

            // Five runs one minute apart, the first the first minute after the page was made
            // (between `from` and `to`).
            function assertEveryMinute(runs, from, to) {
                assert.equal(runs.length, 5);
                const times = runs.map((run) => {
                    assert.match(run, /^\d{4}-\d\d-\d\d \d\d:\d\d:00( skipped)?$/);
                    return localMs(run);
                });
                assert.ok(times[0] > from && times[0] <= to + MINUTE_MS, `first run ${runs[0]}`);
                assert.deepEqual(
                    times.slice(1).map((t, i) => t - times[i]),
                    [MINUTE_MS, MINUTE_MS, MINUTE_MS, MINUTE_MS],
                );
            }

            // The status page as data: its schedule rows and the recent actions without their time.
            // Read at once, then left, so its reload 5 s later cannot cut into a later navigation.
            async function scheduleStatus(page) {
                const shown = await readStatusCards(page, system.url('/schedule-status.html'));
                return { schedules: cardRows(shown, 'Active Schedules'), recent: recentActions(shown) };
            }

            async function timerState(page, name) {
                await page.goto(system.url('/timers.html'));
                const item = page.locator('#timersAccordion .accordion-item', { hasText: name });
                return (await item.locator('.accordion-header .badge').textContent()).trim();
            }

            it('creates S1 every minute for Night and T1; the list shows its next five runs', async () => {
                await withPage(async (page) => {
                    await clearTimeline();
                    await newSchedule(page, 'S1', '* * * * *', ['Night', 'T1']);
                    assert.match(page.url(), /\/schedule\.html$/);
                    const from = Date.now();
                    const list = await scheduleList(page);
                    const to = Date.now();
                    assert.deepEqual(Object.keys(list), ['S1']);
                    const { time, links, runs, targets } = list.S1;
                    assert.deepEqual(links, listLinks('S1'));
                    assert.deepEqual(targets, ['Rule Group Night', 'Timer T1']);
                    assertEveryMinute(runs, from, to);
                    assert.equal(time, runs[0]);
                    await notificationRule('S1');
                });
            });

            it("at the minute's turn S1 sends its event, applies Night and starts T1", async (t) => {
                await withPage(async (page) => {
                    // The only real minute of the suite.
                    await until('the execute event', async () => (await timeline()).includes('execute:S1'), 75000);
                    assert.deepEqual(await timelineOf(4, 5000), applied('S1'));
                    // The program's own record of the firing says how late it came.
                    const [, at] = /time=(\S+) level=INFO msg="Applying schedule actions" scheduleId=S1/.exec(
                        system.program.child.output,
                    );
                    const late = Date.parse(at) % MINUTE_MS;
                    assert.ok(late <= 2000, `applied ${late} ms after the minute's turn`);
                    t.diagnostic(`applied ${late} ms after the minute's turn`);

                    const events = await system.control('GET', '/control/events');
                    const mine = events.filter((e) => e.caption === 'schedule');
                    assert.deepEqual(
                        mine.map(({ description, source }) => ({ description, source })),
                        [{ description: 'execute', source: `${EVENT_PREFIX}S1` }],
                    );
                    const rule = await notificationRule('S1');
                    const shown = await system.control('GET', '/control/notifications');
                    assert.deepEqual(
                        shown.filter((n) => canonical(n.ruleId) === canonical(rule.id)).map((n) => n.description),
                        ['execute'],
                    );

                    assert.equal(await timerState(page, 'T1'), 'Running');
                    const { schedules, recent } = await scheduleStatus(page);
                    assert.deepEqual(schedules.map((row) => [row[0], row[3], row[4]]), [['S1', '0', '* * * * *']]);
                    assert.deepEqual(recent.find((row) => row[0] === 'S1'), [
                        'S1',
                        'Apply Targets',
                        'rulegroup:Night, timer:T1',
                        'Success',
                    ]);
                });
            });

            it('"Apply Now" applies S1 at once and keeps its skip count', async () => {
                await withPage(async (page) => {
                    // Clear of the minute's turn, so no firing counts the skip count down meanwhile.
                    await until('the middle of a minute', () => {
                        const into = Date.now() % MINUTE_MS;
                        return into >= 5000 && into <= 30000;
                    }, 65000);
                    await editSchedule(page, 'S1', { skip: '2' });
                    const from = Date.now();
                    const { S1 } = await scheduleList(page);
                    assertEveryMinute(S1.runs, from, Date.now());
                    assert.deepEqual(S1.runs.map((run) => run.endsWith(' skipped')), [true, true, false, false, false]);
                    assert.equal(S1.time, S1.runs[2]);

                    await clearTimeline();
                    await Promise.all([
                        page.waitForEvent('load'),
                        page.locator('a[href="/api/v1/?schedule&enable&id=S1"]', { hasText: 'Apply Now' }).click(),
                    ]);
                    assert.match(page.url(), /\/schedule\.html$/);
                    // The event and Night before the answer; the timer's start on its next pass.
                    assert.deepEqual((await timeline()).slice(0, 2), applied('S1').slice(0, 2));
                    assert.deepEqual(await timelineOf(4, 3000), applied('S1'));

                    await page.goto(system.url('/schedule.html?edit&name=S1'));
                    assert.equal(await scheduleForm(page).locator('[name="skip"]').inputValue(), '2');
                    const { schedules, recent } = await scheduleStatus(page);
                    assert.deepEqual(schedules.map((row) => [row[0], row[3]]), [['S1', '2']]);
                    // Newest first; T1's own start may be logged after it.
                    assert.deepEqual(recent.find((row) => row[0] === 'S1'), [
                        'S1',
                        'Apply Targets',
                        'rulegroup:Night, timer:T1',
                        'Success',
                    ]);
                });
            });

            it('the form previews the runs of a cron string as it is typed', async () => {
                await withPage(async (page) => {
                    await page.goto(system.url('/schedule.html?new'));
                    const form = scheduleForm(page);
                    const runs = () =>
                        page.evaluate(() =>
                            [...document.querySelectorAll('#upcoming_runs li')].map((li) =>
                                li.textContent.replace(/\s+/g, ' ').trim(),
                            ),
                        );
                    await form.locator('[name="cron_string"]').fill('*/15 * * * *');
                    await form.locator('[name="skip"]').fill('1');
                    const shown = await until('the preview of */15 with one skip', async () => {
                        const now = await runs();
                        return now.length === 5 && now[0].endsWith(' skipped') ? now : null;
                    }, 5000);
                    const times = shown.map((run) => localMs(run.replace(/ skipped$/, '')));
                    assert.deepEqual(
                        times.slice(1).map((t, i) => t - times[i]),
                        [15, 15, 15, 15].map((m) => m * MINUTE_MS),
                    );
                    assert.ok(!shown[1].endsWith(' skipped'), 'only the first run is skipped');
                    assert.equal(await page.locator('#scheduled_time').inputValue(), shown[1]);

                    await form.locator('[name="cron_string"]').fill('@daily');
                    const message = page.locator('#upcoming_none');
                    await until('the refusal in the preview', async () => (await runs()).length === 0, 5000);
                    assert.ok(await message.isVisible());
                    assert.match(await message.textContent(), /^Invalid cron string: /);
                });
            });

            it('refuses cron strings outside five plain fields and stores nothing', async (t) => {
                await withPage(async (page) => {
                    for (const cron of ['@daily', '0 0 9 * * *', 'TZ=Mars/Base 0 9 * * *']) {
                        await newSchedule(page, 'Bad', cron, ['Night']);
                        assert.match(page.url(), /\/schedule\.html\?new&error=/);
                        const alert = (await page.locator('.alert-danger').textContent()).replace(/\s+/g, ' ').trim();
                        const message = alert.replace(/^Error: /, '');
                        assert.ok(message.startsWith('Invalid cron string: '), `${cron}: ${alert}`);
                        t.diagnostic(`${cron}: ${message}`);
                    }
                    assert.equal(storedSchedules(), 'S1');
                    assert.deepEqual(Object.keys(await scheduleList(page)), ['S1']);
                });
            });

            it('renaming S1 to S2 keeps its notification rule; deleting S2 removes it', async () => {
                await withPage(async (page) => {
                    const before = await notificationRule('S1');
                    await editSchedule(page, 'S1', { schedule_name: 'S2' });
                    assert.deepEqual(Object.keys(await scheduleList(page)), ['S2']);
                    assert.equal((await notificationRule('S2')).id, before.id);
                    assert.deepEqual(await rulesWithComment(`${EVENT_PREFIX}S1`), []);
                    assert.deepEqual(await formTargets(page, 'S2'), [
                        ['Rule Group', 'Night', true],
                        ['Timer', 'T1', true],
                    ]);

                    const remove = scheduleForm(page).locator('a[href="schedule.html?delete&id=S2"]');
                    assert.equal((await remove.textContent()).trim(), 'Delete Schedule');
                    await Promise.all([page.waitForEvent('load'), remove.click()]);
                    assert.match(page.url(), /\/schedule\.html$/);
                    assert.deepEqual(await scheduleList(page), {});
                    assert.deepEqual(await rulesWithComment(`${EVENT_PREFIX}S2`), []);
                    assert.equal(storedSchedules(), '');
                });
            });

            it('a schedule keeps its other targets when its timer is deleted', async () => {
                await withPage(async (page) => {
                    await newTimer(page, 'T2', 1);
                    // Once a year: it does not fire during the suite.
                    await newSchedule(page, 'S3', '0 0 1 1 *', ['Night', 'T2']);
                    assert.deepEqual(await formTargets(page, 'S3'), [
                        ['Rule Group', 'Night', true],
                        ['Timer', 'T2', true],
                        ['Timer', 'T1', false],
                    ]);

                    await page.goto(system.url('/timers.html?edit&name=T2'));
                    await Promise.all([
                        page.waitForEvent('load'),
                        page.locator('a[href="timers.html?delete&id=T2"]', { hasText: 'Delete Timer' }).click(),
                    ]);
                    assert.match(page.url(), /\/timers\.html$/);
                    assert.deepEqual(await formTargets(page, 'S3'), [
                        ['Rule Group', 'Night', true],
                        ['Timer', 'T1', false],
                    ]);
                    assert.deepEqual((await scheduleList(page)).S3.targets, ['Rule Group Night']);
                });
            });
        });
    }
});
