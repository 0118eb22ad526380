global.visits = 0;
