// Timers end to end: made, started, retriggered and renamed on the pages in a real browser, the
// countdown running on the program's own clock against the simulated VMS, which receives the
// rule groups' state changes and the timers' "start" and "stop" generic events in order. Also
// started from their soft trigger in the VMS, and queued through the raw API request, which a
// page of another site cannot send.
import assert from 'node:assert/strict';
import http from 'node:http';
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

const TRIGGER_PREFIX = '_vyrn_event_trigger_';
const RAW_QUEUE = '/api/v1/?timer&counter=2&ruleId=Night_stop';

// T1 runs this long; a stop is due that many passes of the program's one-second loop after the
// start has been applied, so between 5 and 6 s after the trigger. The bounds leave room for a
// loaded machine.
const RUN_SECONDS = 5;
const EARLIEST_STOP_MS = 4500;
const LATEST_STOP_MS = 8000;
const LATEST_START_MS = 2500;
const inStopWindow = (ms) => ms >= EARLIEST_STOP_MS && ms <= LATEST_STOP_MS;

// Night switches Door on, Day switches Light off: the tokens of timeline() for their application.
const NIGHT = 'door:on';
const DAY = 'light:off';

for (const version of ['5.1.5', '6.1.2', '6.2.0']) {
    const legacy = version < '6.1';

    describe(`timers on VMS ${version}`, { timeout: 120000 }, () => {
        let system;
        let browser;
        let attacker;
        const ids = {}; // by key: door, light
        const keyOf = {}; // by canonical rule ID

        before(async () => {
            // DEBUG records carry what a start that is ignored or comes from the VMS leaves behind.
            system = await startSystem(`timers-${version}`, { version, debug: true });
            browser = await launchBrowser();
            // Door is off in the VMS and Light on: Night switches Door on, Day switches Light off.
            for (const [key, comment, enabled] of [
                ['door', 'Door contact', false],
                ['light', 'Yard light', true],
            ]) {
                const rule = legacy
                    ? { eventType: 'userDefinedEvent', actionType: 'showPopupAction', disabled: !enabled, comment }
                    : { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled, comment };
                ids[key] = (await system.control('POST', '/control/rules', rule)).id;
                keyOf[canonical(ids[key])] = key;
            }
            await withAdministratorPage(browser, system, async (page) => {
                const form = page.locator('form#profile_form');
                for (const [name, key, on] of [
                    ['Night', 'door', true],
                    ['Day', 'light', false],
                ]) {
                    await page.goto(system.url('/profiles.html?new'));
                    await form.locator('[name="profile_name"]').fill(name);
                    await form.locator(`input[name="rule_include"][value="${ids[key]}"]`).check();
                    await form.locator(`input[name="rule_enable"][value="${ids[key]}"]`).setChecked(on);
                    await Promise.all([
                        page.waitForEvent('load'),
                        form.locator('button[type="submit"]', { hasText: /^\s*Save\s*$/ }).click(),
                    ]);
                }
            });
            // Another local web server: the same site to the browser, another origin.
            attacker = http.createServer((request, response) => {
                response
                    .writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' })
                    .end(`<!doctype html><title>Prize draw</title><img src="${system.url(RAW_QUEUE)}">`);
            });
            await new Promise((resolve) => attacker.listen(0, '127.0.0.1', resolve));
        });

        after(async () => {
            attacker?.closeAllConnections();
            await new Promise((resolve) => (attacker ? attacker.close(resolve) : resolve()));
            await browser?.close();
            await system?.stop();
        });

        const withPage = (body) => withAdministratorPage(browser, system, body);

        // What the program asked of the VMS since the request log was last cleared, in order:
        // "start:T1" / "stop:T1" for a timer's generic event, "event:<caption>" for any other,
        // "door:on", "light:off" ... for a rule's state.
        async function timeline() {
            return (await programActions(system, legacy)).flatMap(({ event, ruleId, enabled }) => {
                if (event) {
                    const timer = event.caption === 'timer' && event.source?.startsWith(EVENT_PREFIX);
                    return [timer ? `${event.description}:${event.source.slice(EVENT_PREFIX.length)}` : `event:${event.caption}`];
                }
                const key = keyOf[ruleId];
                return key ? [`${key}:${enabled ? 'on' : 'off'}`] : [];
            });
        }
        const clearTimeline = () => clearRequests(system);

        // Polls the timeline until it holds `token`; gives it and the milliseconds since `since`.
        async function awaitToken(token, since, timeoutMs) {
            const tokens = await until(token, async () => {
                const now = await timeline();
                return now.includes(token) ? now : null;
            }, timeoutMs);
            return { tokens, ms: Date.now() - since };
        }

        const rulesWithComment = (comment) => rulesOf(system, comment);

        const logged = (record) =>
            until(`${record} in the log`, () => system.program.child.output.includes(record), 3000);

        const sql = (statement) => programSql(system, statement);

        // The list page as data: each timer's badge and action links ("<text> <href>").
        async function timerList(page) {
            if (!/\/timers\.html$/.test(page.url())) await page.goto(system.url('/timers.html'));
            return page.evaluate(() =>
                Object.fromEntries(
                    [...document.querySelectorAll('#timersAccordion .accordion-item')].map((item) => {
                        const header = item.querySelector('.accordion-header');
                        return [
                            header.querySelector('span').textContent.trim(),
                            {
                                state: header.querySelector('.badge').textContent.trim(),
                                links: [...header.querySelectorAll('a')].map(
                                    (a) => `${a.textContent.trim()} ${a.getAttribute('href')}`,
                                ),
                            },
                        ];
                    }),
                ),
            );
        }
        const stoppedLinks = (name) => [
            `Edit /timers.html?edit&name=${name}`,
            `Create Trigger /api/v1/?timers&create&id=${name}`,
            `Start /api/v1/?timers&enable&id=${name}`,
        ];

        // The status page as data: the badge count, the queue rows and the recent actions
        // without their time. Read at once after loading, then left, so its reload 5 s later
        // cannot cut into a later navigation.
        async function timerStatus(page) {
            const shown = await readStatusCards(page, system.url('/timer-status.html'));
            return {
                queued: Number(/Queued Events:\s*(\d+)/.exec(shown.text)?.[1]),
                queue: cardRows(shown, 'Queued Timer Events'),
                recent: recentActions(shown),
            };
        }

        // Follows a link of the list page; resolves once the page it leads to has loaded.
        async function follow(page, name, href) {
            const link = page.locator(`a[href="${href}"]`, { hasText: name });
            await Promise.all([page.waitForEvent('load'), link.click()]);
        }

        const timerForm = (page) => page.locator('form#timer_form');
        async function saveTimerForm(page) {
            await saveForm(page, timerForm(page));
            assert.match(page.url(), /\/timers\.html$/);
        }

        it('creates T1 on the new form; the VMS holds its notification rule', async () => {
            await withPage(async (page) => {
                await page.goto(system.url('/timers.html?new'));
                const form = timerForm(page);
                await form.locator('[name="timer_name"]').fill('T1');
                await form.locator('[name="retrigger"]').check();
                await form.locator('[name="hr"]').fill('0');
                await form.locator('[name="min"]').fill('0');
                await form.locator('[name="sec"]').fill(String(RUN_SECONDS));
                await form.locator('input[name="timer_start"][value="Night"]').check();
                await form.locator('input[name="timer_stop"][value="Day"]').check();
                await saveTimerForm(page);
                assert.deepEqual(await timerList(page), { T1: { state: 'Stopped', links: stoppedLinks('T1') } });

                const rules = await rulesWithComment(`${EVENT_PREFIX}T1`);
                assert.equal(rules.length, 1, 'one notification rule');
                const [rule] = rules;
                if (legacy) {
                    assert.equal(rule.eventType, 'userDefinedEvent');
                    assert.equal(rule.actionType, 'showPopupAction');
                    assert.equal(rule.disabled, false);
                    const condition = JSON.parse(rule.eventCondition);
                    assert.equal(condition.caption, 'timer');
                    assert.equal(condition.resourceName, `${EVENT_PREFIX}T1`);
                } else {
                    assert.equal(rule.event.type, 'generic');
                    assert.equal(rule.event.caption.value, 'timer');
                    assert.equal(rule.event.source.value, `${EVENT_PREFIX}T1`);
                    assert.equal(rule.action.type, 'desktopNotification');
                    assert.equal(rule.enabled, true);
                }
            });
        });

        it('"Start" applies Night at once and Day after 5 s, with the start and stop events', async (t) => {
            await withPage(async (page) => {
                await page.goto(system.url('/timers.html'));
                await clearTimeline();
                await system.control('DELETE', '/control/actions');
                const eventsBefore = (await system.control('GET', '/control/events')).length;
                const t0 = Date.now();
                await follow(page, 'Start', '/api/v1/?timers&enable&id=T1');

                const started = await awaitToken(NIGHT, t0, LATEST_START_MS + 500);
                assert.deepEqual(started.tokens, ['start:T1', NIGHT]);
                assert.ok(started.ms <= LATEST_START_MS, `Night applied ${started.ms} ms after the start`);

                // Running with retrigger on: the list offers Retrigger instead of Start.
                assert.deepEqual(await timerList(page), {
                    T1: {
                        state: 'Running',
                        links: ['Edit /timers.html?edit&name=T1', 'Retrigger /api/v1/?timers&enable&id=T1'],
                    },
                });
                const running = await timerStatus(page);
                assert.equal(running.queued, 1);
                assert.equal(running.queue.length, 1);
                const [timerId, ruleGroup, remaining, retrigger, status] = running.queue[0];
                assert.deepEqual([timerId, ruleGroup, retrigger, status], ['T1', 'Day_stop', 'Yes', 'Counting down']);
                assert.match(remaining, /^[1-5]s$/);

                const stopped = await awaitToken(DAY, t0, LATEST_STOP_MS + 1000);
                assert.deepEqual(stopped.tokens, ['start:T1', NIGHT, 'stop:T1', DAY]);
                assert.ok(inStopWindow(stopped.ms), `Day applied after ${stopped.ms} ms`);
                t.diagnostic(`Night applied after ${started.ms} ms, Day after ${stopped.ms} ms`);

                // The VMS took both as generic events, and T1's notification rule showed them.
                const events = (await system.control('GET', '/control/events')).slice(eventsBefore);
                assert.deepEqual(
                    events.map(({ caption, description, source }) => ({ caption, description, source })),
                    ['start', 'stop'].map((description) => ({
                        caption: 'timer',
                        description,
                        source: `${EVENT_PREFIX}T1`,
                    })),
                );
                const [rule] = await rulesWithComment(`${EVENT_PREFIX}T1`);
                const shown = await until('both notifications', async () => {
                    const all = await system.control('GET', '/control/notifications');
                    const mine = all.filter((n) => canonical(n.ruleId) === canonical(rule.id));
                    return mine.length >= 2 ? mine : null;
                });
                assert.deepEqual(shown.map((n) => n.description), ['start', 'stop']);

                const done = await timerStatus(page);
                assert.equal(done.queued, 0);
                assert.deepEqual(done.queue, []);
                assert.deepEqual(done.recent.slice(0, 2), [
                    ['T1', 'Apply Rule Group', 'Day', 'Success'],
                    ['T1', 'Apply Rule Group', 'Night', 'Success'],
                ]);
            });
        });

        it("pressing T1's soft trigger in the VMS starts T1", async () => {
            await withPage(async (page) => {
                await page.goto(system.url('/timers.html'));
                await follow(page, 'Create Trigger', '/api/v1/?timers&create&id=T1');
                assert.match(page.url(), /\/timers\.html$/);
                const triggers = await rulesWithComment(`${TRIGGER_PREFIX}T1`);
                assert.equal(triggers.length, 1, 'one soft-trigger rule');
                if (legacy) assert.equal(JSON.parse(triggers[0].eventCondition).caption, 'T1');
                else assert.equal(triggers[0].event.triggerName, 'T1');

                await clearTimeline();
                const t0 = Date.now();
                assert.deepEqual(await system.control('POST', '/control/soft-trigger', { name: 'T1' }), { rules: 1 });
                const started = await awaitToken(NIGHT, t0, LATEST_START_MS + 1500);
                assert.deepEqual(started.tokens, ['start:T1', NIGHT]);
                await logged('msg="Timer callback received" timerId=T1');
                await logged('msg="Added start timer event from callback" timerId=T1');
                // Run out, so the next test starts from a stopped timer.
                const stopped = await awaitToken(DAY, t0, LATEST_STOP_MS + 1500);
                assert.deepEqual(stopped.tokens, ['start:T1', NIGHT, 'stop:T1', DAY]);
            });
        });

        it('a retrigger restarts the countdown; without retriggers a second start is ignored', async (t) => {
            await withPage(async (page) => {
                await page.goto(system.url('/timers.html'));
                await clearTimeline();
                const t0 = Date.now();
                await follow(page, 'Start', '/api/v1/?timers&enable&id=T1');
                await awaitToken(NIGHT, t0, LATEST_START_MS + 500);
                // Three passes on: two seconds of the five left.
                await until('Day_stop at 2 s', async () => {
                    const { queue } = await timerStatus(page);
                    return queue.length === 1 && queue[0][1] === 'Day_stop' && parseInt(queue[0][2], 10) <= 2;
                }, 5000);
                await page.goto(system.url('/timers.html'));
                const t1 = Date.now();
                await follow(page, 'Retrigger', '/api/v1/?timers&enable&id=T1');
                assert.ok(t1 - t0 >= 2000, `retriggered ${t1 - t0} ms after the start`);
                await logged('msg="Retriggering timer" timerId=T1');

                const stopped = await awaitToken(DAY, t1, LATEST_STOP_MS + 1000);
                assert.deepEqual(stopped.tokens, ['start:T1', NIGHT, 'start:T1', NIGHT, 'stop:T1', DAY]);
                assert.ok(inStopWindow(stopped.ms), `Day applied ${stopped.ms} ms after the retrigger`);

                // Retriggers off, the rest as it was.
                await page.goto(system.url('/timers.html?edit&name=T1'));
                const form = timerForm(page);
                assert.equal(await form.locator('[name="timer_name_old"]').inputValue(), 'T1');
                await form.locator('[name="retrigger"]').uncheck();
                await saveTimerForm(page);
                assert.equal((await rulesWithComment(`${EVENT_PREFIX}T1`)).length, 1, 'still one notification rule');

                await clearTimeline();
                const t2 = Date.now();
                await follow(page, 'Start', '/api/v1/?timers&enable&id=T1');
                await awaitToken(NIGHT, t2, LATEST_START_MS + 500);
                // Running without retriggers: nothing to press but Edit.
                assert.deepEqual(await timerList(page), {
                    T1: { state: 'Running', links: ['Edit /timers.html?edit&name=T1'] },
                });
                await page.goto(system.url('/api/v1/?timers&enable&id=T1'));
                assert.match(page.url(), /\/timers\.html$/);
                await logged('msg="Timer already running and not retriggerable, ignoring enable request" timerId=T1');

                const ran = await awaitToken(DAY, t2, LATEST_STOP_MS + 1000);
                assert.deepEqual(ran.tokens, ['start:T1', NIGHT, 'stop:T1', DAY]);
                assert.ok(inStopWindow(ran.ms), `Day applied ${ran.ms} ms after the start`);
                t.diagnostic(`retriggered at ${t1 - t0} ms, Day ${stopped.ms} ms later; unretriggerable ${ran.ms} ms`);
            });
        });

        it('renaming T1 to T2 moves its schedule target and VMS rules; deleting T2 removes them', async () => {
            await withPage(async (page) => {
                sql("INSERT INTO scheduleTarget (scheduleId, targetType, targetId) VALUES ('S1', 'timer', 'T1')");
                await page.goto(system.url('/timers.html?edit&name=T1'));
                await timerForm(page).locator('[name="timer_name"]').fill('T2');
                await saveTimerForm(page);
                assert.deepEqual(await timerList(page), { T2: { state: 'Stopped', links: stoppedLinks('T2') } });
                const target = "SELECT targetType || ' ' || targetId FROM scheduleTarget WHERE scheduleId = 'S1'";
                assert.equal(sql(target), 'timer T2');

                for (const prefix of [EVENT_PREFIX, TRIGGER_PREFIX]) {
                    assert.equal((await rulesWithComment(`${prefix}T1`)).length, 0, `${prefix}T1 left`);
                }
                const [notification, ...moreNotifications] = await rulesWithComment(`${EVENT_PREFIX}T2`);
                const [trigger, ...moreTriggers] = await rulesWithComment(`${TRIGGER_PREFIX}T2`);
                assert.deepEqual([moreNotifications, moreTriggers], [[], []]);
                // The trigger is named T2 and its event names T2 to the callback.
                if (legacy) {
                    assert.equal(JSON.parse(notification.eventCondition).resourceName, `${EVENT_PREFIX}T2`);
                    assert.equal(JSON.parse(trigger.eventCondition).caption, 'T2');
                    const sent = JSON.parse(JSON.parse(trigger.actionParams).text);
                    assert.deepEqual([sent.caption, sent.description], ['timers', 'T2']);
                } else {
                    assert.equal(notification.event.source.value, `${EVENT_PREFIX}T2`);
                    assert.equal(trigger.event.triggerName, 'T2');
                    const sent = JSON.parse(trigger.action.content);
                    assert.deepEqual([sent.caption, sent.description], ['timers', 'T2']);
                }

                await page.goto(system.url('/timers.html?edit&name=T2'));
                const form = timerForm(page);
                assert.equal(await form.locator('[name="sec"]').inputValue(), String(RUN_SECONDS));
                assert.ok(await form.locator('input[name="timer_start"][value="Night"]').isChecked());
                assert.ok(await form.locator('input[name="timer_stop"][value="Day"]').isChecked());
                await Promise.all([
                    page.waitForEvent('load'),
                    form.locator('a[href="timers.html?delete&id=T2"]', { hasText: 'Delete Timer' }).click(),
                ]);
                assert.match(page.url(), /\/timers\.html$/);
                assert.deepEqual(await timerList(page), {});
                for (const prefix of [EVENT_PREFIX, TRIGGER_PREFIX]) {
                    assert.equal((await rulesWithComment(`${prefix}T2`)).length, 0, `${prefix}T2 left`);
                }
                assert.equal(sql(target), '');
            });
        });

        it('the raw queue request applies Night after two passes from loopback, and nothing cross-site', async (t) => {
            await withPage(async (page) => {
                await clearTimeline();
                const t0 = Date.now();
                const response = await fetch(system.url(RAW_QUEUE));
                assert.equal(response.status, 200);
                assert.equal(await response.text(), '');
                const queued = await timerStatus(page);
                assert.equal(queued.queue.length, 1);
                const [timerId, ruleGroup, remaining, retrigger] = queued.queue[0];
                assert.deepEqual([timerId, ruleGroup, retrigger], ['', 'Night_stop', 'No']);
                assert.match(remaining, /^[12]s$/);

                // Without a timer there is no stop event to send.
                const applied = await awaitToken(NIGHT, t0, 6000);
                assert.deepEqual(applied.tokens, [NIGHT]);
                // Its two passes to go and the pass that fires it come after the request.
                assert.ok(applied.ms >= 1900 && applied.ms <= 5000, `Night applied after ${applied.ms} ms`);
                t.diagnostic(`Night applied ${applied.ms} ms after the raw request`);
                assert.deepEqual((await timerStatus(page)).recent[0], ['', 'Apply Rule Group', 'Night', 'Success']);

                await clearTimeline();
                const refused = page.waitForResponse((r) => r.url() === system.url(RAW_QUEUE));
                await page.goto(`http://127.0.0.1:${attacker.address().port}/`);
                assert.equal((await refused).status(), 403);
                // Queued, it would wait there two seconds at least.
                const untouched = await timerStatus(page);
                assert.equal(untouched.queued, 0);
                assert.deepEqual(untouched.queue, []);
                await logged(`msg="Cross-site request refused" method=GET requestURI=${JSON.stringify(RAW_QUEUE)}`);
                assert.deepEqual(await timeline(), []);
            });
        });
    });
}
