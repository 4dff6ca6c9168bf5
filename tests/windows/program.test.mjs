// The Windows build end to end: vyrn.exe under wine against the simulated VMS running natively.
// An administrator logs in, makes two rule groups, presses a group's soft trigger in the VMS
// (the VMS's callback reaches the program, which applies the group), and starts a timer whose
// stop arrives by itself.
//
//   VYRN_BUILD_DIR=<Linux build dir> VYRN_WINDOWS_BIN_DIR=<Windows build dir>/bin \
//       node --test tests/windows/
import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';

import { startSystem, until } from '../browser/support/system.mjs';

describe('vyrn.exe under wine', () => {
    let system;
    let cookie = '';
    const ids = {};

    before(async () => {
        system = await startSystem('windows-program', { windows: true });
        for (const [key, comment, enabled] of [
            ['door', 'Door contact', true],
            ['light', 'Yard light', false],
        ]) {
            const rule = { event: { type: 'generic' }, action: { type: 'desktopNotification' }, enabled, comment };
            ids[key] = (await system.control('POST', '/control/rules', rule)).id;
        }
    });

    after(async () => {
        await system?.stop();
    });

    // A request as a script sends it: no browser headers, the session cookie once there is one.
    const send = async (method, target, form) => {
        const response = await fetch(system.url(target), {
            method,
            redirect: 'manual',
            headers: {
                ...(cookie ? { Cookie: cookie } : {}),
                ...(form ? { 'Content-Type': 'application/x-www-form-urlencoded' } : {}),
            },
            body: form ? new URLSearchParams(form).toString() : undefined,
        });
        await response.text();
        return response;
    };

    const states = async () => {
        const byId = {};
        for (const rule of await system.control('GET', '/control/rules')) {
            byId[rule.id.replace(/[{}]/g, '').toLowerCase()] = rule.enabled === true;
        }
        return { door: byId[ids.door.replace(/[{}]/g, '').toLowerCase()], light: byId[ids.light.replace(/[{}]/g, '').toLowerCase()] };
    };
    const reach = (what, want, timeoutMs) =>
        until(what, async () => {
            const now = await states();
            return now.door === want.door && now.light === want.light;
        }, timeoutMs).catch(async (error) => {
            const actions = await system.control('GET', '/control/actions');
            const rules = await system.control('GET', '/control/rules');
            error.message += `\nthe VMS's rules: ${JSON.stringify(rules)}\nits actions: ${JSON.stringify(actions)}\n${system.logs()}`;
            throw error;
        });

    // Night: the door contact off, the light on. Day: the other way round.
    const groupForm = (name, enableDoor) => [
        ['profile_name', name],
        ['profile_name_old', ''],
        ['rule_include', ids.door],
        ['rule_include', ids.light],
        ['rule_enable', enableDoor ? ids.door : ids.light],
    ];

    it('logs the administrator in', async () => {
        const login = await send('POST', '/login.html', { username: system.sim.adminName, password: system.sim.adminPassword });
        const setCookie = login.headers.get('set-cookie') ?? '';
        cookie = setCookie.split(';')[0];
        assert.match(cookie, /^vyrn-runtime-guid=.+/, `a session cookie (answer ${login.status})`);
    });

    it('saves two rule groups', async () => {
        // The form for a new group reads the VMS's rules (and puts the program's callback rule there).
        const form = await fetch(system.url('/profiles.html?new'), { headers: { Cookie: cookie } });
        assert.match(await form.text(), /Door contact/);
        for (const [name, enableDoor] of [['Night', false], ['Day', true]]) {
            const saved = await send('POST', '/profiles.html', groupForm(name, enableDoor));
            assert.equal(saved.status, 200, `saving ${name}`);
        }
        const list = await (await fetch(system.url('/profiles.html'), { headers: { Cookie: cookie } })).text();
        assert.match(list, /Night/);
        assert.match(list, /Day/);
    });

    it("applies Night when its soft trigger is pressed in the VMS", async () => {
        const created = await send('GET', '/api/v1/?eventrules&create&id=Night');
        assert.ok(created.status < 400, `creating the soft trigger answered ${created.status}`);
        await until('the soft-trigger rule', async () =>
            (await system.control('GET', '/control/rules')).some((rule) => rule.event?.triggerName === 'Night'), 10000);
        assert.deepEqual(await system.control('POST', '/control/soft-trigger', { name: 'Night' }), { rules: 1 });
        await reach('the Night states', { door: false, light: true }, 10000);
    });

    it('starts a timer whose stop arrives by itself', async () => {
        const saved = await send('POST', '/timers.html', { timer_name: 'T1', sec: '2', timer_start: 'Day', timer_stop: 'Night' });
        assert.equal(saved.status, 200, 'saving the timer');
        const started = await send('GET', '/api/v1/?timers&enable&id=T1');
        assert.ok(started.status < 400, `starting the timer answered ${started.status}`);
        await reach('the start: Day', { door: true, light: false }, 5000);
        await reach('the stop: Night again', { door: false, light: true }, 8000);
    });
});
