// Timers across a restart of the real program: a 20 s timer is started on its page, the program is
// stopped 5 s later (its own shutdown on SIGTERM, or killed at once with SIGKILL) and started again
// in the same directory. With "Resume running timers after a restart" switched on, the Stop group
// reaches the simulated VMS 20 s after the start as if nothing had happened, or at once at start-up
// when the program stayed down past the timer's end; with it off, never. The cases run side by side,
// each with a simulator and a program of its own.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { setTimeout as sleep } from 'node:timers/promises';

import { launchBrowser, startSystem, until, withAdministratorPage } from './support/system.mjs';
import { cardRows, readStatusCards, recentActions } from './support/status_cards.mjs';
import { canonical, programActions, programSql, saveForm } from './support/vms_requests.mjs';

const RUN_SECONDS = 20;
const STOP_AFTER_MS = 5000;
// The Stop group is due RUN_SECONDS after the start; it may come this much earlier or later.
const STOP_TOLERANCE_MS = 2000;
// Stopped for longer than the timer runs: started again this long after the start.
const LONG_DOWN_RESTART_MS = (RUN_SECONDS + 3) * 1000;
// With nothing resumed, how long after the due time the VMS is watched for a late Stop group.
const WATCH_PAST_DUE_MS = 4000;

const cases = [
    { name: 'stopped with SIGTERM after 5 s: Day comes 20 s after the start', resume: true, signal: 'SIGTERM' },
    { name: 'killed with SIGKILL after 5 s: Day comes 20 s after the start', resume: true, signal: 'SIGKILL' },
    {
        name: 'down past the end of the timer: Day is applied at once at start-up',
        resume: true,
        signal: 'SIGTERM',
        restartAtMs: LONG_DOWN_RESTART_MS,
    },
    { name: 'with the setting off: Day is never applied', resume: false, signal: 'SIGKILL' },
];

describe('timers across a restart', { concurrency: true, timeout: 180000 }, () => {
    let browser;
    before(async () => {
        browser = await launchBrowser();
    });
    after(async () => {
        await browser?.close();
    });

    cases.forEach((c, index) => {
        it(c.name, async (t) => {
            const system = await startSystem(`timer-resume-${index}`, { version: '6.2.0' });
            try {
                await runCase(t, system, c);
            } catch (error) {
                error.message += `\n--- system output ---\n${system.logs()}`;
                throw error;
            } finally {
                await system.stop();
            }
        });
    });

    async function runCase(t, system, c) {
        // Night switches the door rule on, Day the light rule off.
        const ids = {};
        for (const [key, comment, enabled] of [
            ['door', 'Door contact', false],
            ['light', 'Yard light', true],
        ]) {
            const rule = { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled, comment };
            ids[key] = canonical((await system.control('POST', '/control/rules', rule)).id);
        }
        const applied = async (key, enabled) =>
            (await programActions(system, false)).some((a) => a.ruleId === ids[key] && a.enabled === enabled);
        const withPage = (body) => withAdministratorPage(browser, system, body);

        let t0;
        await withPage(async (page) => {
            for (const [name, key, on] of [
                ['Night', 'door', true],
                ['Day', 'light', false],
            ]) {
                await page.goto(system.url('/profiles.html?new'));
                const form = page.locator('form#profile_form');
                await form.locator('[name="profile_name"]').fill(name);
                await form.locator(`input[name="rule_include"][value="${ids[key]}"]`).check();
                await form.locator(`input[name="rule_enable"][value="${ids[key]}"]`).setChecked(on);
                await saveForm(page, form);
            }
            await page.goto(system.url('/timers.html?new'));
            const form = page.locator('form#timer_form');
            await form.locator('[name="timer_name"]').fill('Hall');
            await form.locator('[name="hr"]').fill('0');
            await form.locator('[name="min"]').fill('0');
            await form.locator('[name="sec"]').fill(String(RUN_SECONDS));
            await form.locator('input[name="timer_start"][value="Night"]').check();
            await form.locator('input[name="timer_stop"][value="Day"]').check();
            await saveForm(page, form);

            await page.goto(system.url('/status.html'));
            const status = page.locator('form#status');
            const resume = status.locator('[name="resumetimers"]');
            assert.equal(await resume.isChecked(), false, 'off by default');
            if (c.resume) await resume.check();
            await Promise.all([page.waitForEvent('load'), status.locator('button[name="submit"]').click()]);
            assert.equal(await status.locator('[name="resumetimers"]').isChecked(), c.resume);
            assert.equal(programSql(system, "SELECT value FROM settings WHERE key = 'ResumeTimersAfterRestart'"),
                c.resume ? 'true' : 'false');

            await page.goto(system.url('/timers.html'));
            t0 = Date.now();
            await Promise.all([
                page.waitForEvent('load'),
                page.locator('a[href="/api/v1/?timers&enable&id=Hall"]', { hasText: 'Start' }).click(),
            ]);
        });
        await until('Night applied', () => applied('door', true), 3000);

        await sleep(t0 + STOP_AFTER_MS - Date.now());
        assert.equal(await applied('light', false), false, 'Day not yet applied');
        await system.restartProgram(c.signal, async () => {
            if (c.restartAtMs) await sleep(t0 + c.restartAtMs - Date.now());
        });
        const upAt = Date.now();

        if (!c.resume) {
            await withPage(async (page) => {
                await page.goto(system.url('/timers.html'));
                assert.equal(await timerBadge(page), 'Stopped', 'the queue was in memory only');
            });
            await sleep(t0 + RUN_SECONDS * 1000 + WATCH_PAST_DUE_MS - Date.now());
            assert.equal(await applied('light', false), false, 'Day never applied');
            return;
        }
        if (c.restartAtMs) {
            await until('Day applied at start-up', () => applied('light', false), STOP_TOLERANCE_MS + 1000);
            const ms = Date.now() - upAt;
            t.diagnostic(`Day applied ${ms} ms after the program served again`);
            assert.ok(ms <= STOP_TOLERANCE_MS, `Day applied ${ms} ms after start-up`);
            await withPage(async (page) => {
                assert.deepEqual((await timerStatus(page, system)).recent[0], [
                    'Hall',
                    'Apply Rule Group (resumed)',
                    'Day',
                    'Success',
                ]);
            });
            return;
        }
        // Running again as before the restart, on the list and in the queue.
        await withPage(async (page) => {
            await page.goto(system.url('/timers.html'));
            assert.equal(await timerBadge(page), 'Running');
            const [row] = (await timerStatus(page, system)).queue;
            assert.deepEqual([row[0], row[1], row[4]], ['Hall', 'Day_stop', 'Counting down']);
        });
        await until('Day applied', () => applied('light', false), RUN_SECONDS * 1000 + STOP_TOLERANCE_MS + 1000);
        const ms = Date.now() - t0;
        t.diagnostic(`Day applied ${ms} ms after the start (the program back after ${upAt - t0} ms)`);
        assert.ok(Math.abs(ms - RUN_SECONDS * 1000) <= STOP_TOLERANCE_MS, `Day applied ${ms} ms after the start`);
        assert.equal(programSql(system, 'SELECT count(*) FROM timerQueue'), '0', 'nothing left stored');
    }
});

async function timerBadge(page) {
    return (await page.locator('#timersAccordion .accordion-header .badge').first().textContent()).trim();
}

// The timer status page's queue rows and recent actions (without their time).
async function timerStatus(page, system) {
    const shown = await readStatusCards(page, system.url('/timer-status.html'));
    return { queue: cardRows(shown, 'Queued Timer Events'), recent: recentActions(shown) };
}
