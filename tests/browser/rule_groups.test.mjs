// Rule groups end to end: the pages in a real browser, the simulated VMS running the rules the
// program makes (soft trigger -> generic event -> callback -> the group applied), on the legacy
// and the modern rule API, and on 6.1.1, whose rule API is modern while the program still saves
// its soft triggers there as legacy rules.
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { launchBrowser, startSystem, until, withAdministratorPage } from './support/system.mjs';

const TRIGGER_PREFIX = '_vyrn_event_trigger_';
const MARKUP_COMMENT = `<script>window.injected=1</script> "quoted" 'single'`;

for (const version of ['5.1.5', '6.1.1', '6.1.2', '6.2.0']) {
    const legacy = version < '6.1';
    const legacyTrigger = version < '6.1.2';

    describe(`rule groups on VMS ${version}`, { timeout: 180000 }, () => {
        let system;
        let browser;
        const ids = {};

        before(async () => {
            system = await startSystem(`rule-groups-${version}`, { version });
            browser = await launchBrowser();
            // Door and Light are on in the VMS, Siren is off; one more rule has markup in its comment.
            for (const [key, comment, enabled] of [
                ['door', 'Night door contact', true],
                ['light', 'Night yard light', true],
                ['siren', 'Night siren', false],
                ['markup', MARKUP_COMMENT, true],
            ]) {
                const rule = legacy
                    ? { eventType: 'userDefinedEvent', actionType: 'showPopupAction', disabled: !enabled, comment }
                    : { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled, comment };
                ids[key] = (await system.control('POST', '/control/rules', rule)).id;
            }
        });

        after(async () => {
            await browser?.close();
            await system?.stop();
        });

        // A fresh page, logged in as the administrator; confirmations are accepted, and markup
        // from the VMS must never have run.
        const withPage = (body) =>
            withAdministratorPage(browser, system, async (page) => {
                await body(page);
                assert.equal(await page.evaluate(() => window.injected), undefined, 'markup from the VMS ran');
            });

        const rules = () => system.control('GET', '/control/rules');
        const withComment = async (comment) => (await rules()).filter((rule) => rule.comment === comment);
        const isEnabled = (rule) => (legacy ? !rule.disabled : rule.enabled === true);
        const callbackComment = () => TRIGGER_PREFIX + system.sim.serverId.replace(/[{}]/g, '');
        const form = (page) => page.locator('form#profile_form, form[name="profile_form"]');

        async function saveForm(page) {
            await Promise.all([
                page.waitForEvent('load'),
                form(page).locator('button[type="submit"]', { hasText: /^\s*Save\s*$/ }).click(),
            ]);
        }

        it('creates the group Night with three rules and lists it with their states', async () => {
            await withPage(async (page) => {
                await page.goto(system.url('/profiles.html?new'));
                // The markup comment is shown as text.
                await page.getByText(MARKUP_COMMENT, { exact: true }).waitFor({ state: 'visible' });
                await form(page).locator('[name="profile_name"]').fill('Night');
                for (const key of ['door', 'light', 'siren']) {
                    await form(page).locator(`input[name="rule_include"][value="${ids[key]}"]`).check();
                }
                // In the group: Door off, Light and Siren on.
                await form(page).locator(`input[name="rule_enable"][value="${ids.door}"]`).uncheck();
                await form(page).locator(`input[name="rule_enable"][value="${ids.light}"]`).check();
                await form(page).locator(`input[name="rule_enable"][value="${ids.siren}"]`).check();
                await saveForm(page);

                assert.match(page.url(), /\/profiles\.html$/);
                await page.getByText('Night', { exact: true }).first().waitFor({ state: 'attached' });
                const list = form(page);
                // The entry opens on its chevron and shows the members with their states.
                await list.locator('button[aria-controls^="profile-"]').first().click();
                for (const comment of ['Night door contact', 'Night yard light', 'Night siren']) {
                    await list.getByText(comment, { exact: true }).waitFor({ state: 'visible' });
                }
                for (const [key, checked] of [['door', false], ['light', true], ['siren', true]]) {
                    const state = list.locator(`input[type="checkbox"][value="${ids[key]}"]`);
                    assert.equal(await state.count(), 1, `${key} listed once`);
                    assert.equal(await state.isChecked(), checked, `${key} state`);
                    assert.equal(await state.isDisabled(), true, 'switches are read-only in the list');
                }
                assert.equal(await list.locator(`input[value="${ids.markup}"]`).count(), 0, 'not a member');
            });
        });

        it('"Create Trigger" makes the soft-trigger rule, and the callback rule is there and on', async () => {
            await withPage(async (page) => {
                await page.goto(system.url('/profiles.html'));
                await Promise.all([
                    page.waitForURL(/\/profiles\.html$/),
                    page.locator('a[href*="eventrules&create&id=Night"]').click(),
                ]);
                const [trigger] = await until('the soft-trigger rule', () => withComment(`${TRIGGER_PREFIX}Night`));
                if (legacy) {
                    assert.equal(trigger.eventType, 'softwareTriggerEvent');
                    assert.equal(trigger.actionType, 'execHttpRequestAction');
                    assert.equal(JSON.parse(trigger.eventCondition).caption, 'Night');
                } else {
                    assert.equal(trigger.event.type, 'softTrigger');
                    assert.equal(trigger.event.triggerName, 'Night');
                    // On 6.1.1 it was saved as a legacy rule and is listed converted: the server
                    // posts the event to its own legacy event API over HTTPS.
                    assert.equal(trigger.action.type, legacyTrigger ? 'http' : 'siteHttp');
                    if (legacyTrigger) assert.match(trigger.action.url, /\/api\/createEvent$/);
                }
                const handlers = await withComment(callbackComment());
                assert.equal(handlers.length, 1, 'one callback rule');
                assert.ok(isEnabled(handlers[0]), 'the callback rule is enabled');
            });
        });

        it('pressing the soft trigger applies Night within 2 s', async () => {
            await system.control('DELETE', '/control/requests');
            await system.control('POST', '/control/soft-trigger', { name: 'Night' });
            const expected = { [ids.door]: false, [ids.light]: true, [ids.siren]: true };
            const changes = await until('the three state changes', async () => {
                const seen = {};
                for (const r of await system.control('GET', '/control/requests')) {
                    if (r.internal || !r.target.startsWith('/proxy/https-insecure/')) continue;
                    if (legacy && r.method === 'POST' && r.target.endsWith('/ec2/saveEventRule')) {
                        const body = JSON.parse(r.body);
                        seen[body.id] = !body.disabled;
                    } else if (!legacy && r.method === 'PATCH' && r.target.includes('/rest/v4/events/rules/')) {
                        seen[r.target.split('/').pop()] = JSON.parse(r.body).enabled;
                    }
                }
                return Object.keys(seen).length >= 3 ? seen : null;
            });
            assert.deepEqual(changes, expected);
            const byId = Object.fromEntries((await rules()).map((rule) => [rule.id.replace(/[{}]/g, '').toLowerCase(), rule]));
            for (const [id, enabled] of Object.entries(expected)) assert.equal(isEnabled(byId[id]), enabled, id);
        });

        it('renaming Night to Nacht moves its soft trigger; deleting Nacht removes it', async () => {
            await withPage(async (page) => {
                await page.goto(system.url('/profiles.html?edit&name=Night'));
                await form(page).locator('[name="profile_name"]').fill('Nacht');
                await saveForm(page);
                assert.equal((await withComment(`${TRIGGER_PREFIX}Night`)).length, 0);
                assert.equal((await withComment(`${TRIGGER_PREFIX}Nacht`)).length, 1);

                await page.goto(system.url('/profiles.html?edit&name=Nacht'));
                assert.equal(await form(page).locator('input[name="rule_include"]:checked').count(), 3, 'members kept');
                await Promise.all([
                    page.waitForEvent('load'),
                    page.locator('button[name="delete"][value="Delete"]').click(),
                ]);
                assert.match(page.url(), /\/profiles\.html$/);
                assert.equal((await withComment(`${TRIGGER_PREFIX}Nacht`)).length, 0);
                assert.equal(await page.getByText('Nacht', { exact: true }).count(), 0, 'no longer listed');
            });
        });

        it('a synchronisation switches the callback rule back on and recreates it when deleted', async () => {
            await withPage(async (page) => {
                const [handler] = await withComment(callbackComment());
                const off = legacy ? { ...handler, disabled: true } : { ...handler, enabled: false };
                await system.control('POST', '/control/rules', off);
                assert.ok(!isEnabled((await withComment(callbackComment()))[0]));

                await page.goto(system.url('/profiles.html?new'));
                let handlers = await withComment(callbackComment());
                assert.equal(handlers.length, 1);
                assert.ok(isEnabled(handlers[0]), 'switched on again');

                await system.control('DELETE', `/control/rules/${encodeURIComponent(handler.id)}`);
                assert.equal((await withComment(callbackComment())).length, 0);
                await page.goto(system.url('/profiles.html?new'));
                handlers = await withComment(callbackComment());
                assert.equal(handlers.length, 1, 'created again');
                assert.notEqual(handlers[0].id, handler.id);
                assert.ok(isEnabled(handlers[0]));
            });
        });
    });
}
