// The recent log records on the logging page: names from the VMS that reach the log show there as
// text, the records are the administrator's only, the level filter and the Clear button work, and
// no other site's page can clear the records or change the page's settings with the
// administrator's session.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { LOGGED_PAYLOADS, PAYLOADS, injectedMarkup } from './support/hostile.mjs';
import {
    launchBrowser,
    serveForeignPage,
    startSystem,
    until,
    withAdministratorPage,
    withCheckedPage,
} from './support/system.mjs';
import { programSql } from './support/vms_requests.mjs';

// Runs in the page: the record rows as [level, text].
function recordRows() {
    return [...document.querySelectorAll('#log-records tbody tr')].map((row) => [
        row.cells[1].textContent.trim(),
        row.cells[2].textContent,
    ]);
}

// A page of another origin that posts to the logging page with the administrator's session:
// the clear button, and new settings for the recent actions log.
function attackerPage(target) {
    return `<!doctype html>
<title>Prize draw</title>
<form method="post" target="sink-clear" action="${target('/logging-config.html')}">
  <input type="hidden" name="clear_log" value="clear">
</form>
<form method="post" target="sink-settings" action="${target('/logging-config.html')}">
  <input type="hidden" name="recentActionsLogging" value="false">
  <input type="hidden" name="maxRecentActions" value="3">
</form>
<script>
window.attacksSettled = 0;
for (const form of document.forms) {
    const frame = document.createElement('iframe');
    frame.name = form.target;
    document.body.append(frame);
    frame.addEventListener('load', () => { if (!frame.contentDocument) window.attacksSettled += 1; });
    form.submit();
}
</script>`;
}

describe('the recent log records on the logging page', { timeout: 120000 }, () => {
    let system;
    let browser;
    let attacker;

    before(async () => {
        // At debug level the rules the program reads are logged with their comments.
        system = await startSystem('logging', { version: '6.2.0', debug: true });
        browser = await launchBrowser();
        for (const comment of PAYLOADS) {
            const rule = { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled: true, comment };
            await system.control('POST', '/control/rules', rule);
        }
        attacker = await serveForeignPage(attackerPage(system.url));
    });

    after(async () => {
        await attacker?.close();
        await browser?.close();
        await system?.stop();
    });

    // A refused login from this machine, its record a marker to look for.
    const refusedLogin = (username) =>
        fetch(system.url('/login.html'), { method: 'POST', body: new URLSearchParams({ username, password: 'x' }) });

    it("shows the VMS's rule comments that reached the log as text", async () => {
        await withAdministratorPage(browser, system, async (page) => {
            const dialogs = [];
            page.on('dialog', (dialog) => dialogs.push(dialog.message()));
            // The rule-group page reads the VMS's rules, and logs each.
            await page.goto(system.url('/profiles.html?new'));
            await page.goto(system.url('/logging-config.html'));

            assert.deepEqual(await page.evaluate(injectedMarkup), [], 'markup got through');
            assert.deepEqual(dialogs, [], 'a dialog opened');
            const rows = await page.evaluate(recordRows);
            for (const text of LOGGED_PAYLOADS) {
                assert.ok(
                    rows.some(([level, record]) => level === 'DEBUG' && record.includes(text)),
                    `the page shows ${text.slice(0, 60)} as text`,
                );
            }
            // The long comment's record is cut, not the page.
            assert.ok(rows.every(([, record]) => record.length <= 4096));
        });
    });

    it('shows its records only to a logged-in administrator', async () => {
        await refusedLogin('visitor-marker');
        await withCheckedPage(browser, system, async (page) => {
            await page.goto(system.url('/logging-config.html?level=WARN'));
            assert.match(await page.locator('.alert-warning').textContent(), /Please Login\s+to configure logging settings/);
            assert.equal(await page.locator('#log-records').count(), 0);
            assert.doesNotMatch(await page.content(), /visitor-marker|Login refused/);
        });
        const answer = await fetch(system.url('/logging-config.html'));
        assert.doesNotMatch(await answer.text(), /visitor-marker/);
    });

    it('filters the records by level, newest first, and clears them on request', async () => {
        await withAdministratorPage(browser, system, async (page) => {
            await refusedLogin('filter-marker');
            await page.goto(system.url('/logging-config.html'));
            await page.locator('#level').selectOption('WARN');
            await Promise.all([page.waitForEvent('load'), page.getByRole('button', { name: 'Show' }).click()]);
            assert.equal(new URL(page.url()).searchParams.get('level'), 'WARN');
            const rows = await page.evaluate(recordRows);
            assert.ok(rows.length > 0);
            assert.ok(rows.every(([level]) => level === 'WARN' || level === 'ERROR'), JSON.stringify(rows.slice(0, 5)));
            assert.match(rows[0][1], /^msg="Login refused" username=filter-marker remote=127\.0\.0\.1:\d+$/);

            await Promise.all([page.waitForEvent('load'), page.getByRole('button', { name: 'Clear' }).click()]);
            assert.equal(new URL(page.url()).pathname, '/logging-config.html');
            // At debug level the clearing request's own record follows.
            const left = (await page.evaluate(recordRows)).filter(([level]) => level !== 'DEBUG');
            assert.deepEqual(
                left.map(([level, record]) => [level, record.replace(/ remote=127\.0\.0\.1:\d+$/, '')]),
                [['INFO', 'msg="Recent log records cleared"']],
                JSON.stringify(left),
            );
        });
    });

    it("another site's page cannot clear the records or change the settings", async () => {
        await withAdministratorPage(browser, system, async (page) => {
            await refusedLogin('kept-marker');
            const settingsBefore = programSql(
                system,
                "SELECT key || '=' || value FROM settings WHERE key IN ('recentActionsLogging', 'maxRecentActions') ORDER BY key",
            );

            await page.goto(attacker.url);
            await page.waitForFunction(() => window.attacksSettled === 2, null, { timeout: 10000 });
            await until('two refusals in the log', () => {
                const refused = system.program.child.output.match(
                    /msg="Cross-site request refused" method=POST requestURI=\/logging-config\.html .*remote=127\.0\.0\.1:\d+/g,
                );
                return (refused ?? []).length >= 2;
            }, 3000);

            await page.goto(system.url('/logging-config.html?level=WARN'));
            const rows = await page.evaluate(recordRows);
            assert.ok(rows.some(([, record]) => record.includes('username=kept-marker')), 'the records were cleared');
            assert.equal(
                programSql(
                    system,
                    "SELECT key || '=' || value FROM settings WHERE key IN ('recentActionsLogging', 'maxRecentActions') ORDER BY key",
                ),
                settingsBefore,
            );
        });
    });
});
